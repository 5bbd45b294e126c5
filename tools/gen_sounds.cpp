// gen_sounds: synthesises the game's one-shot clips as 16-bit mono 44.1 kHz WAV files, writes the
// music of each map theme as a score (music/*.json, rendered by the game when it loads) and the
// clip list the game registers them from. Usage: gen_sounds OUTPUT_FOLDER
//
// Sections: the clips / the music / file writers / main.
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

#include "platform/audio/score.h"
#include "platform/audio/synth.h"
#include "platform/audio/wav.h"

namespace {

constexpr int kSampleRate = 44100;

using engine::synth::Buffer;
using engine::synth::Voice;

int samples_for(double seconds) { return engine::synth::samples_for(seconds, kSampleRate); }
void add_voice(Buffer& out, const Voice& v) { engine::synth::add_voice(out, v, kSampleRate); }
void add_noise(Buffer& out, double start, double length, double amp, double cutoff, double decay,
               std::uint32_t seed) {
  engine::synth::add_noise(out, start, length, amp, cutoff, decay, seed, kSampleRate);
}
void finish(Buffer& b, double peak, double fade_in, double fade_out) {
  engine::synth::finish(b, peak, fade_in, fade_out, kSampleRate);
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

// Hit: one arrow striking a squad, short enough that a volley of them is heard hit by hit. The
// game picks among a few pitches so a long fight is a patter, not one note repeated.
Buffer make_hit(double pitch) {
  Buffer b(samples_for(0.11));
  add_voice(b, {.length = 0.11,
                .f0 = 260 * pitch,
                .f1 = 90 * pitch,
                .glide = 0.06,
                .amp = 1.0,
                .attack = 0.0008,
                .decay = 0.03,
                .harmonics = {1.0, 0.5, 0.2}});
  add_noise(b, 0.0, 0.05, 1.2, 3200 * pitch, 0.009, static_cast<std::uint32_t>(pitch * 1000));
  finish(b, 0.6, 0.0008, 0.02);
  return b;
}

// Squad fall: the figure crumpling, a low thud sagging under a dusty rumble.
Buffer make_squad_fall() {
  Buffer b(samples_for(0.5));
  add_voice(b, {.length = 0.5,
                .f0 = 120,
                .f1 = 45,
                .glide = 0.35,
                .amp = 1.0,
                .attack = 0.002,
                .decay = 0.2,
                .harmonics = {1.0, 0.35, 0.1}});
  add_noise(b, 0.02, 0.22, 0.7, 500, 0.04, 31);
  finish(b, 0.75, 0.001, 0.06);
  return b;
}

// Step tone: one step climbed on the podium; `step` 1..21 climbs a major pentatonic scale, so
// the further the swarm gets the higher and brighter it rings.
Buffer make_step(int step) {
  const int degrees[5] = {0, 2, 4, 7, 9};
  const int semis = 12 * ((step - 1) / 5) + degrees[(step - 1) % 5];
  const double f = kC5 * std::pow(2.0, semis / 12.0 - 0.5);
  Buffer b(samples_for(0.22));
  add_voice(b, {.length = 0.22,
                .f0 = f,
                .f1 = f,
                .amp = 1.0,
                .attack = 0.003,
                .decay = 0.07,
                .harmonics = kBright});
  finish(b, 0.5, 0.002, 0.03);
  return b;
}

// Reward jingle: the tripled reward landing, a bright run up two octaves and a ringing chord.
Buffer make_reward_jingle() {
  Buffer b(samples_for(1.1));
  const double run[] = {kC5, kE5, kG5, kC6, kE6 * 0.75 * 4.0 / 3.0, kE6, kG5 * 2.0};
  for (int i = 0; i < 7; ++i)
    add_voice(b, {.start = 0.06 * i,
                  .length = 0.5,
                  .f0 = run[i],
                  .f1 = run[i],
                  .amp = 0.6,
                  .attack = 0.003,
                  .decay = 0.08,
                  .harmonics = kBright});
  for (double f : {kC6, kE6, kG5 * 2.0})
    add_voice(b, {.start = 0.42,
                  .length = 0.68,
                  .f0 = f,
                  .f1 = f,
                  .amp = 0.5,
                  .attack = 0.01,
                  .decay = 0.25,
                  .harmonics = kSoft});
  add_noise(b, 0.42, 0.6, 0.12, 9000, 0.2, 77);
  finish(b, 0.7, 0.002, 0.08);
  return b;
}

// ---- the music ---------------------------------------------------------------------------
// Each map theme has its own piece of a little over a minute, kept as a score the game renders
// when the piece is first wanted. The piece is written here from a few choices per theme (tempo,
// key, mode, two chord rounds, a lead timbre) and a seeded generator that draws a fresh melody
// for each four-bar phrase, with an earlier motif coming back now and then so it sounds like
// one tune rather than a random walk.

struct MusicStyle {
  const char* name;
  double bpm;
  int root;  // MIDI note of the key's tonic, octave 4
  bool minor;
  int round_a[4];  // scale degrees (0-based) of the chords, one a bar
  int round_b[4];
  std::vector<double> lead;
  std::uint32_t seed;
};

class Composer {
 public:
  explicit Composer(const MusicStyle& style) : style_(style), rng_(style.seed) {}

  engine::Score compose() {
    engine::Score score;
    score.rate = 22050;  // soft tones and a hushed hat: nothing the upper half would carry
    score.beat_seconds = 60.0 / style_.bpm;
    const double bar_seconds = 4 * score.beat_seconds;
    // At least 64 s before the piece repeats, in whole four-bar phrases.
    const int phrases = static_cast<int>(std::ceil(64.0 / (4 * bar_seconds)));
    score.length_beats = phrases * 16.0;
    score.peak = 0.5;
    score.instruments = {
        {.name = "bass",
         .harmonics = {1.0, 0.4, 0.1},
         .attack = 0.006,
         .decay = 0.2,
         .length = 1.0},
        {.name = "pluck", .harmonics = kSoft, .attack = 0.004, .decay = 0.12, .length = 0.7},
        {.name = "lead", .harmonics = style_.lead, .attack = 0.012, .decay = 0.3, .length = 1.2},
        {.name = "pad", .harmonics = {1.0, 0.0, 0.05}, .attack = 0.35, .decay = 1.4, .length = 2.6},
        {.name = "hat", .noise_cutoff = 7000, .attack = 0.0, .decay = 0.012, .length = 0.08},
        {.name = "kick", .harmonics = {1.0, 0.2}, .attack = 0.001, .decay = 0.07, .length = 0.25},
    };
    // Which motif each phrase sings: new ones at first, then old ones come back.
    std::vector<std::vector<Note>> motifs;
    for (int p = 0; p < phrases; ++p) {
      const bool opening = p == 0, closing = p == phrases - 1;
      const bool round_b = p % 3 == 2;
      const int* round = round_b ? style_.round_b : style_.round_a;
      for (int bar = 0; bar < 4; ++bar) {
        const double at = (p * 4 + bar) * 4.0;
        const int degree = round[bar];
        chord(score, at, degree, opening || closing);
      }
      if (opening) continue;  // the first phrase sets the chords and the beat only
      const bool reprise = motifs.size() >= 2 && (p % 4 == 3 || p == phrases - 1);
      if (!reprise) motifs.push_back(melody(round));
      const std::vector<Note>& m =
          reprise ? motifs[static_cast<std::size_t>(p / 4) % motifs.size()] : motifs.back();
      for (const Note& n : m) score.notes.push_back({p * 16.0 + n.beat, 2, n.pitch, n.velocity});
    }
    return score;
  }

 private:
  struct Note {
    double beat;
    int pitch;
    double velocity;
  };

  int scale_note(int degree, int octave) const {
    static const int major[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int minor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = style_.minor ? minor : major;
    const int d = ((degree % 7) + 7) % 7;
    const int o = octave + (degree - d) / 7;
    return style_.root + 12 * (o - 4) + scale[d];
  }

  double uniform() { return (noise_next() + 1.0) * 0.5; }
  double noise_next() { return rng_.next(); }

  // One bar of accompaniment: bass on the beats, a held pad chord, a plucked arpeggio in
  // eighths, the hat on the off-beats and a soft kick on one and three. A quiet bar (the
  // opening and closing phrases) keeps only the pad, the bass and the hat.
  void chord(engine::Score& score, double at, int degree, bool quiet) {
    for (int beat = 0; beat < 4; ++beat) {
      score.notes.push_back({at + beat, 0, scale_note(degree, 2), beat == 0 ? 0.9 : 0.7});
      score.notes.push_back({at + beat + 0.5, 4, 0, 0.12});
      if (!quiet && beat % 2 == 0) score.notes.push_back({at + beat, 5, 36, 0.8});
    }
    for (int k = 0; k < 3; ++k) score.notes.push_back({at, 3, scale_note(degree + 2 * k, 4), 0.16});
    if (quiet) return;
    static const int arp[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    for (int i = 0; i < 8; ++i)
      score.notes.push_back(
          {at + i * 0.5, 1, scale_note(degree + 2 * arp[i], 4), i == 0 ? 0.42 : 0.3});
  }

  // Four bars of melody over a chord round: on the strong beats a tone of the chord, between
  // them steps of the scale, with rests drawn so the tune breathes.
  std::vector<Note> melody(const int* round) {
    std::vector<Note> out;
    int degree = round[0] + 7;  // an octave above the chord's root
    for (int bar = 0; bar < 4; ++bar) {
      for (int slot = 0; slot < 8; ++slot) {
        const bool strong = slot % 4 == 0;
        const double chance = strong ? 0.92 : slot % 2 == 0 ? 0.55 : 0.3;
        if (bar == 3 && slot >= 4) break;  // each phrase ends on a held note
        if (uniform() > chance) continue;
        if (strong) {
          // The chord tone nearest the line so far.
          int best = degree, best_gap = 99;
          for (int k = -7; k <= 14; ++k) {
            const int cand = round[bar] + k;
            const int rel = ((cand - round[bar]) % 7 + 7) % 7;
            if (rel != 0 && rel != 2 && rel != 4) continue;
            const int gap = std::abs(cand - degree);
            if (gap < best_gap) best = cand, best_gap = gap;
          }
          degree = best;
        } else {
          const double r = uniform();
          degree += r < 0.4 ? 1 : r < 0.8 ? -1 : r < 0.9 ? 2 : -2;
        }
        degree = std::clamp(degree, 4, 13);  // the lead stays in a singable range
        out.push_back({bar * 4.0 + slot * 0.5, scale_note(degree, 4), strong ? 0.55 : 0.42});
      }
    }
    out.push_back({14.0, scale_note(round[3] + 7, 4), 0.5});
    return out;
  }

  const MusicStyle& style_;
  engine::synth::Noise rng_;
};

const MusicStyle kMusicStyles[] = {
    {"meadow", 120, 60, false, {0, 5, 3, 4}, {0, 2, 3, 4}, {1.0, 0.3, 0.12, 0.05}, 11},
    {"dune", 104, 62, true, {0, 6, 5, 6}, {0, 3, 6, 4}, {1.0, 0.0, 0.4, 0.0, 0.2}, 23},
    {"frost", 96, 57, true, {0, 5, 2, 6}, {3, 0, 4, 4}, {1.0, 0.0, 0.0, 0.3, 0.0, 0.15}, 37},
    {"dusk", 88, 63, false, {0, 4, 5, 3}, {3, 4, 0, 0}, {1.0, 0.5, 0.2}, 53},
    {"blossom", 112, 65, false, {0, 3, 4, 0}, {5, 3, 1, 4}, {1.0, 0.2, 0.25, 0.05}, 71},
    {"canyon", 100, 59, true, {0, 3, 6, 4}, {5, 6, 0, 4}, {1.0, 0.35, 0.0, 0.2, 0.1}, 89},
};

struct ClipRecipe {
  std::string name;
  std::function<Buffer()> make;
};

// ---- file writers -----------------------------------------------------------

std::string encode_wav(const Buffer& b) {
  return engine::encode_wav(engine::synth::to_pcm16(b), kSampleRate);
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
                 "usage: gen_sounds OUTPUT_FOLDER   (writes the one-shot clips, the music scores "
                 "and clips.json)\n");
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
      {"squadFall", make_squad_fall},
      {"rewardJingle", make_reward_jingle},
  };
  std::vector<ClipRecipe> all(std::begin(recipes), std::end(recipes));
  const double hit_pitches[] = {0.84, 0.94, 1.0, 1.08, 1.19};
  for (int i = 0; i < 5; ++i) {
    const double pitch = hit_pitches[i];
    all.push_back({"hit" + std::to_string(i), [pitch] { return make_hit(pitch); }});
  }
  for (int step = 1; step <= 21; ++step)
    all.push_back({"step" + std::to_string(step), [step] { return make_step(step); }});

  std::string list = "[\n";
  bool first = true;
  for (const ClipRecipe& r : all) {
    const Buffer b = r.make();
    const std::string file = r.name + ".wav";
    if (!write_file(folder / file, encode_wav(b))) return 1;
    double peak = 0.0;
    for (double s : b) peak = std::max(peak, std::fabs(s));
    std::printf("gen_sounds: %-14s %.3f s  peak %.1f dBFS\n", file.c_str(),
                static_cast<double>(b.size()) / kSampleRate, 20.0 * std::log10(peak));
    list += std::string(first ? "" : ",\n") + "  {\"name\": \"" + r.name + "\", \"file\": \"" +
            file + "\"}";
    first = false;
  }
  std::filesystem::create_directories(folder / "music", ec);
  for (const MusicStyle& style : kMusicStyles) {
    const engine::Score score = Composer(style).compose();
    const std::string file = std::string("music/") + style.name + ".json";
    const std::string text = engine::score_text(score);
    if (!write_file(folder / file, text)) return 1;
    std::printf("gen_sounds: %-18s %.1f s score, %zu notes, %zu bytes\n", file.c_str(),
                score.seconds(), score.notes.size(), text.size());
    list += std::string(",\n") + "  {\"name\": \"music_" + style.name + "\", \"score\": \"" + file +
            "\"}";
  }
  list += "\n]\n";
  if (!write_file(folder / "clips.json", list)) return 1;
  std::printf("gen_sounds: wrote %zu clips, %zu scores and clips.json to %s\n", all.size(),
              std::size(kMusicStyles), folder.string().c_str());
  return 0;
}
