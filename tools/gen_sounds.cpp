// gen_sounds: synthesises the game's one-shot clips and its music loop as 16-bit mono 44.1 kHz WAV
// files and the clip list the game registers them from. Usage: gen_sounds OUTPUT_FOLDER
//
// Sections: sample buffer and voices / the clips / WAV and clip-list writers / main.
//
// The clips are made here rather than recorded so that the repository holds their recipe and
// anyone can tweak a sound and regenerate it. Output is byte-for-byte the same on every run:
// the noise comes from a fixed-seed generator and nothing depends on the clock.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

// ---- sample buffer and voices ------------------------------------------------------------

using Buffer = std::vector<double>;

int samples_for(double seconds) { return static_cast<int>(std::lround(seconds * kSampleRate)); }

// Noise that is the same on every machine and every run (std distributions are not).
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
  double next() {  // -1..1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483647.5 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// A tonal voice: frequency glides exponentially from f0 to f1 over `glide` seconds, the
// waveform is a sum of harmonics (weights[k] for harmonic k+1), the level rises over `attack`
// and then decays with time constant `decay`. A phase accumulator keeps glides click-free.
struct Voice {
  double start = 0.0;   // seconds into the clip
  double length = 0.1;  // seconds
  double f0 = 440.0;    // Hz at the start
  double f1 = 440.0;    // Hz at the end of the glide
  double glide = 0.0;   // seconds; 0 = whole length
  double amp = 1.0;
  double attack = 0.003;  // seconds
  double decay = 1e9;     // seconds (time constant)
  std::vector<double> harmonics{1.0};
};

void add_voice(Buffer& out, const Voice& v) {
  const int first = samples_for(v.start);
  const int count = samples_for(v.length);
  const double glide = v.glide > 0.0 ? v.glide : v.length;
  double phase = 0.0;
  for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double g = std::min(t / glide, 1.0);
    const double freq = v.f0 * std::pow(v.f1 / v.f0, g);
    double wave = 0.0;
    for (std::size_t k = 0; k < v.harmonics.size(); ++k) {
      const double hf = freq * static_cast<double>(k + 1);
      if (hf < kSampleRate * 0.45)
        wave += v.harmonics[k] * std::sin(phase * static_cast<double>(k + 1));
    }
    const double env = std::min(t / v.attack, 1.0) * std::exp(-t / v.decay);
    out[first + i] += v.amp * env * wave;
    phase = std::fmod(phase + kTwoPi * freq / kSampleRate, kTwoPi);
  }
}

// A noise burst through a one-pole low-pass (`cutoff` Hz), decaying with time constant `decay`.
void add_noise(Buffer& out, double start, double length, double amp, double cutoff, double decay,
               std::uint32_t seed) {
  Noise noise(seed);
  const double a = 1.0 - std::exp(-kTwoPi * cutoff / kSampleRate);
  double low = 0.0;
  const int first = samples_for(start);
  const int count = samples_for(length);
  for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    low += a * (noise.next() - low);
    out[first + i] += amp * std::exp(-t / decay) * low;
  }
}

// Scales to `peak` (fraction of full scale) and fades both ends so the clip starts and stops
// at zero: a clip that begins or ends mid-wave clicks on every speaker.
void finish(Buffer& b, double peak, double fade_in, double fade_out) {
  double max_abs = 0.0;
  for (double s : b) max_abs = std::max(max_abs, std::fabs(s));
  if (max_abs > 0.0)
    for (double& s : b) s *= peak / max_abs;
  const int in = samples_for(fade_in);
  const int out = samples_for(fade_out);
  const int n = static_cast<int>(b.size());
  for (int i = 0; i < in && i < n; ++i) b[i] *= static_cast<double>(i) / in;
  for (int i = 0; i < out && i < n; ++i) b[n - 1 - i] *= static_cast<double>(i) / out;
}

// ---- the clips ---------------------------------------------------------------------------

// Musical pitches used below, Hz.
constexpr double kC5 = 523.25, kE5 = 659.26, kG5 = 783.99, kC6 = 1046.50;
constexpr double kB5 = 987.77, kE6 = 1318.51;

// Triangle-like and square-like harmonic series: soft and harsh timbres.
const std::vector<double> kSoft{1.0, 0.0, 0.11, 0.0, 0.04};
const std::vector<double> kBright{1.0, 0.35, 0.15, 0.06};
const std::vector<double> kHarsh{1.0, 0.0, 0.33, 0.0, 0.2, 0.0, 0.14, 0.0, 0.11};

// UI tick: a very short high blip with a touch of noise for the "edge" of a press.
Buffer make_click() {
  Buffer b(samples_for(0.05));
  add_voice(b,
            {.length = 0.05, .f0 = 2400, .f1 = 1900, .amp = 1.0, .attack = 0.0005, .decay = 0.007});
  add_noise(b, 0.0, 0.01, 0.5, 6000, 0.0015, 11);
  finish(b, 0.55, 0.0005, 0.01);
  return b;
}

// Coin: the classic two-note chime, a short B5 then a ringing E6 a fourth above.
Buffer make_obtain_coin() {
  Buffer b(samples_for(0.38));
  add_voice(b, {.start = 0.0,
                .length = 0.09,
                .f0 = kB5,
                .f1 = kB5,
                .amp = 0.8,
                .attack = 0.002,
                .decay = 0.05,
                .harmonics = kBright});
  add_voice(b, {.start = 0.075,
                .length = 0.305,
                .f0 = kE6,
                .f1 = kE6,
                .amp = 1.0,
                .attack = 0.002,
                .decay = 0.11,
                .harmonics = kBright});
  finish(b, 0.7, 0.002, 0.03);
  return b;
}

// Coin wave: a tiny bright ting, one per wave of coins reaching the counter; short enough that
// a quick run of waves stays a patter rather than a smear.
Buffer make_coin_wave() {
  Buffer b(samples_for(0.07));
  add_voice(b, {.length = 0.07,
                .f0 = kE6 * 2.0,
                .f1 = kE6 * 2.0,
                .amp = 1.0,
                .attack = 0.001,
                .decay = 0.018,
                .harmonics = {1.0, 0.2}});
  finish(b, 0.4, 0.001, 0.015);
  return b;
}

// Upgrade: a C major arpeggio climbing an octave over a faint rising sweep.
Buffer make_upgrade() {
  Buffer b(samples_for(0.55));
  const double notes[] = {kC5, kE5, kG5, kC6};
  for (int i = 0; i < 4; ++i) {
    const double start = 0.09 * i;
    add_voice(b, {.start = start,
                  .length = 0.55 - start,
                  .f0 = notes[i],
                  .f1 = notes[i],
                  .amp = 1.0,
                  .attack = 0.004,
                  .decay = i == 3 ? 0.16 : 0.07,
                  .harmonics = kSoft});
  }
  add_voice(b, {.length = 0.4, .f0 = 300, .f1 = 1200, .amp = 0.15, .attack = 0.02, .decay = 0.2});
  finish(b, 0.7, 0.002, 0.05);
  return b;
}

// Impact: a low body thud whose pitch drops fast, under a short muffled noise crack.
Buffer make_collision() {
  Buffer b(samples_for(0.3));
  add_voice(b, {.length = 0.3,
                .f0 = 150,
                .f1 = 45,
                .glide = 0.12,
                .amp = 1.0,
                .attack = 0.001,
                .decay = 0.07,
                .harmonics = {1.0, 0.3}});
  add_noise(b, 0.0, 0.12, 1.4, 1500, 0.025, 7);
  finish(b, 0.85, 0.001, 0.04);
  return b;
}

// Increase: a cheerful quick upward blip, an octave glide.
Buffer make_increase() {
  Buffer b(samples_for(0.16));
  add_voice(b, {.length = 0.16,
                .f0 = 660,
                .f1 = 1320,
                .glide = 0.12,
                .amp = 1.0,
                .attack = 0.004,
                .decay = 0.09,
                .harmonics = {1.0, 0.25}});
  finish(b, 0.65, 0.002, 0.02);
  return b;
}

// Consume: the opposite gesture, falling and with a buzzier square-ish edge.
Buffer make_consume() {
  Buffer b(samples_for(0.22));
  add_voice(b, {.length = 0.22,
                .f0 = 880,
                .f1 = 330,
                .glide = 0.18,
                .amp = 1.0,
                .attack = 0.003,
                .decay = 0.12,
                .harmonics = kHarsh});
  finish(b, 0.6, 0.002, 0.025);
  return b;
}

// Win: a quick fanfare climbing a C major chord, the last note ringing over a bright shimmer.
Buffer make_win() {
  Buffer b(samples_for(0.6));
  const double notes[] = {kC5, kE5, kG5, kC6};
  for (int i = 0; i < 4; ++i) {
    const double start = 0.07 * i;
    add_voice(b, {.start = start,
                  .length = 0.6 - start,
                  .f0 = notes[i],
                  .f1 = notes[i],
                  .amp = i == 3 ? 1.0 : 0.7,
                  .attack = 0.003,
                  .decay = i == 3 ? 0.22 : 0.09,
                  .harmonics = kBright});
  }
  add_voice(b, {.start = 0.21,
                .length = 0.39,
                .f0 = kE6,
                .f1 = kE6,
                .amp = 0.25,
                .attack = 0.01,
                .decay = 0.15,
                .harmonics = kSoft});
  finish(b, 0.7, 0.002, 0.06);
  return b;
}

// Fail: two soft notes stepping down, the second sagging in pitch like a sigh.
Buffer make_fail() {
  Buffer b(samples_for(0.6));
  add_voice(b, {.length = 0.22,
                .f0 = kG5 / 2.0,
                .f1 = kG5 / 2.0,
                .amp = 1.0,
                .attack = 0.004,
                .decay = 0.1,
                .harmonics = kSoft});
  add_voice(b, {.start = 0.2,
                .length = 0.4,
                .f0 = kE5 / 2.0,
                .f1 = kC5 / 2.0,
                .glide = 0.35,
                .amp = 1.0,
                .attack = 0.004,
                .decay = 0.16,
                .harmonics = kSoft});
  finish(b, 0.6, 0.002, 0.06);
  return b;
}

// Music: four bars at 120 bpm over C, Am, F, G (8 s) that loop without a seam: a soft bass on
// each beat, a bright arpeggio in eighths and a hushed hat on the off-beats. Tails that ring
// past the end are folded onto the start, so the last bar flows into the first.
Buffer make_music() {
  constexpr double kBeat = 0.5;
  constexpr int kBars = 4;
  const double length = kBars * 4 * kBeat;
  Buffer b(samples_for(length + 1.0));
  // The bass root, then the chord's three tones above it. Each voice rings long enough to
  // decay to silence: one cut off mid-wave would click.
  const double chords[kBars][4] = {{130.81, kC5, kE5, kG5},
                                   {110.00, 440.00, kC5, kE5},
                                   {87.31, 349.23, 440.00, kC5},
                                   {98.00, 392.00, 493.88, 587.33}};
  const int arp[8] = {1, 2, 3, 2, 1, 2, 3, 2};
  for (int bar = 0; bar < kBars; ++bar) {
    const double* c = chords[bar];
    for (int beat = 0; beat < 4; ++beat) {
      const double at = (bar * 4 + beat) * kBeat;
      add_voice(b, {.start = at,
                    .length = 1.2,
                    .f0 = c[0],
                    .f1 = c[0],
                    .amp = 0.9,
                    .attack = 0.006,
                    .decay = 0.18,
                    .harmonics = {1.0, 0.4, 0.1}});
      add_noise(b, at + kBeat / 2, 0.08, 0.12, 7000, 0.012,
                static_cast<std::uint32_t>(100 + bar * 4 + beat));
    }
    for (int i = 0; i < 8; ++i) {
      const double at = (bar * 8 + i) * kBeat / 2;
      add_voice(b, {.start = at,
                    .length = 0.8,
                    .f0 = c[arp[i]],
                    .f1 = c[arp[i]],
                    .amp = i == 0 ? 0.5 : 0.35,
                    .attack = 0.004,
                    .decay = 0.12,
                    .harmonics = kSoft});
    }
  }
  const int loop = samples_for(length);
  for (int i = loop; i < static_cast<int>(b.size()); ++i) b[i - loop] += b[i];
  b.resize(static_cast<std::size_t>(loop));
  finish(b, 0.5, 0.0, 0.0);
  return b;
}

struct ClipRecipe {
  const char* name;
  std::function<Buffer()> make;
};

// ---- WAV and clip-list writers -----------------------------------------------------------

void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::string encode_wav(const Buffer& b) {
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(b.size() * 2);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  put_u32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, kSampleRate);
  put_u32(out, kSampleRate * 2);  // bytes per second
  put_u16(out, 2);                // bytes per frame
  put_u16(out, 16);
  out += "data";
  put_u32(out, data_bytes);
  for (double s : b) {
    // finish() keeps the peak well under full scale; the clamp only guards the rounding.
    const long q = std::clamp(std::lround(s * 32767.0), -32767L, 32767L);
    put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
  }
  return out;
}

// Writes through a temporary file and a rename, so an interrupted run never leaves half a clip.
bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  const std::filesystem::path tmp = path.string() + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) {
      std::fprintf(stderr, "gen_sounds: cannot write %s\n", tmp.string().c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::fprintf(stderr, "gen_sounds: cannot replace %s: %s\n", path.string().c_str(),
                 ec.message().c_str());
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace

// ---- main --------------------------------------------------------------------------------

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: gen_sounds OUTPUT_FOLDER   (writes the one-shot clips and clips.json)\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "gen_sounds: cannot use folder %s: %s\n", folder.string().c_str(),
                 ec ? ec.message().c_str() : "not a folder");
    return 1;
  }

  const ClipRecipe recipes[] = {
      {"click", make_click},
      {"obtainCoin", make_obtain_coin},
      {"upgrade", make_upgrade},
      {"collision", make_collision},
      {"increase", make_increase},
      {"consume", make_consume},
      {"win", make_win},
      {"fail", make_fail},
      {"coinWave", make_coin_wave},
      {"music", make_music},
  };

  std::string list = "[\n";
  bool first = true;
  for (const ClipRecipe& r : recipes) {
    const Buffer b = r.make();
    const std::string file = std::string(r.name) + ".wav";
    if (!write_file(folder / file, encode_wav(b))) return 1;
    double peak = 0.0;
    for (double s : b) peak = std::max(peak, std::fabs(s));
    std::printf("gen_sounds: %-14s %.3f s  peak %.1f dBFS\n", file.c_str(),
                static_cast<double>(b.size()) / kSampleRate, 20.0 * std::log10(peak));
    list += std::string(first ? "" : ",\n") + "  {\"name\": \"" + r.name + "\", \"file\": \"" +
            file + "\"}";
    first = false;
  }
  list += "\n]\n";
  if (!write_file(folder / "clips.json", list)) return 1;
  std::printf("gen_sounds: wrote %zu clips and clips.json to %s\n", std::size(recipes),
              folder.string().c_str());
  return 0;
}
