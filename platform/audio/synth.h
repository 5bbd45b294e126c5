#pragma once
// A small additive synthesiser: the recipe behind every clip of the game. The sound tool renders
// the one-shots with it into WAV files, and the game renders its music scores with it when they
// load, so both sound the same and the repository keeps recipes rather than recordings.
#include <cstdint>
#include <vector>

namespace engine::synth {

/// Mono samples, nominally -1..1.
using Buffer = std::vector<double>;

/// Samples for `seconds` at `rate` Hz, rounded.
int samples_for(double seconds, int rate);

/// Noise that is the same on every machine and every run (std distributions are not).
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
  /// The next value, -1..1.
  double next();

 private:
  std::uint32_t state_;
};

/// A tonal voice: frequency glides exponentially from f0 to f1 over `glide` seconds, the
/// waveform is a sum of harmonics (weights[k] for harmonic k+1), the level rises over `attack`
/// and then decays with time constant `decay`.
struct Voice {
  double start = 0.0;   // seconds into the buffer
  double length = 0.1;  // seconds
  double f0 = 440.0;    // Hz at the start
  double f1 = 440.0;    // Hz at the end of the glide
  double glide = 0.0;   // seconds; 0 = whole length
  double amp = 1.0;
  double attack = 0.003;  // seconds
  double decay = 1e9;     // seconds (time constant)
  std::vector<double> harmonics{1.0};
};

/// Adds the voice into `out` (sampled at `rate` Hz); what falls past the end is dropped.
void add_voice(Buffer& out, const Voice& v, int rate);

/// A noise burst through a one-pole low-pass (`cutoff` Hz), decaying with time constant `decay`.
void add_noise(Buffer& out, double start, double length, double amp, double cutoff, double decay,
               std::uint32_t seed, int rate);

/// Scales to `peak` (fraction of full scale) and fades both ends (seconds) so the clip starts
/// and stops at zero: a clip that begins or ends mid-wave clicks on every speaker.
void finish(Buffer& b, double peak, double fade_in, double fade_out, int rate);

/// The 16-bit sample of `s`, clamped to full scale.
std::int16_t to_pcm16(double s);
/// 16-bit samples of `b`, clamped to full scale.
std::vector<std::int16_t> to_pcm16(const Buffer& b);

}  // namespace engine::synth
