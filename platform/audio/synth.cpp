/*
 * Mixes tones and noise bursts into a shared buffer by adding to what is there, so sounds may
 * overlap and the sum may exceed 1. Levels are settled afterwards, by finish or by the caller, and
 * to_pcm16 comes last because it clamps. Envelopes, harmonics and held pitches are carried from
 * sample to sample by small recurrences in place of repeated exp and sin calls.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace engine::synth {
namespace {
constexpr double kTwoPi = 6.283185307179586;

// Sum of the harmonics of one sample, from the fundamental's sine and cosine: sin((k+1)x) is
// built from sin(kx) and sin((k-1)x), so a note costs one sine whatever its timbre.
double harmonic_sum(const std::vector<double>& weights, double s1, double c1, int audible) {
  double prev = 0.0, cur = s1, sum = 0.0;
  for (int k = 0; k < audible; ++k) {
    sum += weights[static_cast<std::size_t>(k)] * cur;
    // From sin(0) = 0 and sin(x), the first round gives 2cos(x)sin(x), which is sin(2x).
    const double next = 2.0 * c1 * cur - prev;
    prev = cur;
    cur = next;
  }
  return sum;
}

// Counts the harmonics below 45% of the rate, short of the half where they would alias. At 22050
// Hz the limit is 9922.5, so a 440 Hz note keeps at most 22 and a 12544 Hz one is silent.
int audible_harmonics(const std::vector<double>& weights, double top_freq, int rate) {
  int n = 0;
  while (n < static_cast<int>(weights.size()) && top_freq * (n + 1) < rate * 0.45) ++n;
  return n;
}
}  // namespace

int samples_for(double seconds, int rate) { return static_cast<int>(std::lround(seconds * rate)); }

double Noise::next() {
  // These shifts would keep a zero state at zero forever, which is why the constructor replaces a
  // zero seed.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<double>(state_) / 2147483647.5 - 1.0;
}

void add_voice(Buffer& out, const Voice& v, int rate) {
  const int first = samples_for(v.start, rate);
  const int count = std::min(samples_for(v.length, rate), static_cast<int>(out.size()) - first);
  // A voice starting before the buffer is dropped whole, not trimmed.
  if (count <= 0 || first < 0) return;
  const double glide = v.glide > 0.0 ? v.glide : v.length;
  const int audible = audible_harmonics(v.harmonics, std::max(v.f0, v.f1), rate);
  const double ratio = v.f1 / v.f0;
  // The floor avoids 0/0 on the first sample when the attack is 0.
  const double attack = std::max(v.attack, 1e-6);
  // The envelope's decay, one multiplication a sample.
  const double fall = std::exp(-1.0 / (v.decay * rate));
  double level = 1.0;
  // A held pitch turns a phasor instead of calling sin and cos each sample (most music notes);
  // a glide keeps a phase accumulator so it stays click-free.
  const bool held = v.f0 == v.f1;
  const double step = kTwoPi * v.f0 / rate;
  const double ws = std::sin(step), wc = std::cos(step);
  double s = 0.0, c = 1.0, phase = 0.0;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    if (!held) {
      // Halfway through a glide from 440 to 220 Hz this gives about 311 Hz; after the glide it
      // stays at f1.
      const double freq = v.f0 * std::pow(ratio, std::min(t / glide, 1.0));
      s = std::sin(phase);
      c = std::cos(phase);
      phase = std::fmod(phase + kTwoPi * freq / rate, kTwoPi);
    }
    const double env = std::min(t / attack, 1.0) * level;
    out[static_cast<std::size_t>(first + i)] +=
        v.amp * env * harmonic_sum(v.harmonics, s, c, audible);
    level *= fall;
    if (held) {
      // Rotates the phasor by one step. The new sine waits in a local because the cosine still
      // needs the old one.
      const double ns = s * wc + c * ws;
      c = c * wc - s * ws;
      s = ns;
      // Rounding lets the phasor's radius creep; pull it back now and then.
      if ((i & 1023) == 1023) {
        const double r = std::sqrt(s * s + c * c);
        s /= r;
        c /= r;
      }
    }
  }
}

void add_noise(Buffer& out, double start, double length, double amp, double cutoff, double decay,
               std::uint32_t seed, int rate) {
  Noise noise(seed);
  // Share of the gap to the input closed each sample: 0 for a cutoff of 0, nearing 1 as the cutoff
  // rises.
  const double a = 1.0 - std::exp(-kTwoPi * cutoff / rate);
  double low = 0.0;
  const int first = samples_for(start, rate);
  const int count = std::min(samples_for(length, rate), static_cast<int>(out.size()) - first);
  if (count <= 0 || first < 0) return;
  const double fall = std::exp(-1.0 / (decay * rate));
  double level = 1.0;
  for (int i = 0; i < count; ++i) {
    low += a * (noise.next() - low);
    out[static_cast<std::size_t>(first + i)] += amp * level * low;
    level *= fall;
  }
}

void finish(Buffer& b, double peak, double fade_in, double fade_out, int rate) {
  double max_abs = 0.0;
  for (double s : b) max_abs = std::max(max_abs, std::fabs(s));
  if (max_abs > 0.0)
    for (double& s : b) s *= peak / max_abs;
  const int in = samples_for(fade_in, rate);
  const int out = samples_for(fade_out, rate);
  const int n = static_cast<int>(b.size());
  // A zero fade skips its loop, so nothing is divided by 0. Fades follow the scaling, so a loudest
  // sample inside one ends below `peak`.
  for (int i = 0; i < in && i < n; ++i)
    b[static_cast<std::size_t>(i)] *= static_cast<double>(i) / in;
  for (int i = 0; i < out && i < n; ++i)
    b[static_cast<std::size_t>(n - 1 - i)] *= static_cast<double>(i) / out;
}

// The range is symmetric, so -32768 is not produced; 0.5 becomes 16384.
std::int16_t to_pcm16(double s) {
  return static_cast<std::int16_t>(std::clamp(std::lround(s * 32767.0), -32767L, 32767L));
}

std::vector<std::int16_t> to_pcm16(const Buffer& b) {
  std::vector<std::int16_t> out(b.size());
  for (std::size_t i = 0; i < b.size(); ++i) out[i] = to_pcm16(b[i]);
  return out;
}

}  // namespace engine::synth
