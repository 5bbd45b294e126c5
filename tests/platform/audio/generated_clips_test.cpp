// The committed one-shot clips and music scores (written by tools/gen_sounds) and their clip list:
// every clip file is a well-formed 16-bit mono 44.1 kHz WAV of the right length, never hits full
// scale, starts and ends at silence, and moves in pitch the way its name promises; every score
// renders to a seamless loop of over a minute, one piece per map theme.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/score.h"

namespace {

const std::filesystem::path kAudioDir = std::filesystem::path(QF_SOURCE_DIR) / "content" / "audio";

std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::uint32_t u32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t u16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

struct Wav {
  std::uint16_t format = 0, channels = 0, bits = 0, block_align = 0;
  std::uint32_t rate = 0, byte_rate = 0;
  std::vector<std::int16_t> samples;
};

// Walks the chunks the way a strict player would; fails the test on anything malformed.
Wav parse_wav(const std::string& b) {
  Wav w;
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) return w;
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(b.substr(8, 4), "WAVE");
  EXPECT_EQ(u32(b, 4), b.size() - 8) << "RIFF size must cover the whole file";
  bool have_fmt = false, have_data = false;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    const std::uint32_t size = u32(b, at + 4);
    EXPECT_LE(at + 8 + size, b.size()) << "chunk '" << id << "' runs past the end";
    if (at + 8 + size > b.size()) return w;
    if (id == "fmt ") {
      EXPECT_EQ(size, 16u);
      w.format = u16(b, at + 8);
      w.channels = u16(b, at + 10);
      w.rate = u32(b, at + 12);
      w.byte_rate = u32(b, at + 16);
      w.block_align = u16(b, at + 20);
      w.bits = u16(b, at + 22);
      have_fmt = true;
    } else if (id == "data") {
      EXPECT_TRUE(have_fmt) << "data before fmt";
      EXPECT_EQ(size % 2, 0u);
      for (std::size_t i = 0; i + 1 < size; i += 2)
        w.samples.push_back(static_cast<std::int16_t>(u16(b, at + 8 + i)));
      have_data = true;
    }
    at += 8 + size + (size & 1);
  }
  EXPECT_EQ(at, b.size()) << "trailing bytes after the last chunk";
  EXPECT_TRUE(have_fmt && have_data);
  return w;
}

// Pitch in Hz over a slice of the clip (fractions of its length), from zero crossings: crude,
// but enough to tell a rising sound from a falling one and a thud from a tick.
double pitch(const std::vector<std::int16_t>& s, double from, double to) {
  const std::size_t a = static_cast<std::size_t>(from * s.size());
  const std::size_t b = static_cast<std::size_t>(to * s.size());
  int crossings = 0;
  int last_sign = 0;
  for (std::size_t i = a; i < b; ++i) {
    const int sign = s[i] > 0 ? 1 : s[i] < 0 ? -1 : 0;
    if (sign != 0 && last_sign != 0 && sign != last_sign) ++crossings;
    if (sign != 0) last_sign = sign;
  }
  return crossings / 2.0 / (static_cast<double>(b - a) / 44100.0);
}

enum class Shape { Tick, Rising, Falling, Thud, Tone };

struct ClipCase {
  const char* name;
  Shape shape;
};

// The names the game plays clips by; each with the gesture its sound must make.
const ClipCase kClips[] = {
    {"click", Shape::Tick},     {"obtainCoin", Shape::Rising},   {"upgrade", Shape::Rising},
    {"collision", Shape::Thud}, {"increase", Shape::Rising},     {"consume", Shape::Falling},
    {"win", Shape::Rising},     {"fail", Shape::Falling},        {"coinWave", Shape::Tick},
    {"squadFall", Shape::Thud}, {"rewardJingle", Shape::Rising}, {"hit0", Shape::Thud},
    {"hit1", Shape::Thud},      {"hit2", Shape::Thud},           {"hit3", Shape::Thud},
    {"hit4", Shape::Thud},      {"step1", Shape::Tone},          {"step2", Shape::Tone},
    {"step3", Shape::Tone},     {"step4", Shape::Tone},          {"step5", Shape::Tone},
    {"step6", Shape::Tone},     {"step7", Shape::Tone},          {"step8", Shape::Tone},
    {"step9", Shape::Tone},     {"step10", Shape::Tone},         {"step11", Shape::Tone},
    {"step12", Shape::Tone},    {"step13", Shape::Tone},         {"step14", Shape::Tone},
    {"step15", Shape::Tone},    {"step16", Shape::Tone},         {"step17", Shape::Tone},
    {"step18", Shape::Tone},    {"step19", Shape::Tone},         {"step20", Shape::Tone},
    {"step21", Shape::Tone},
};

// The piece each map theme names.
std::vector<std::string> theme_music() {
  std::ifstream f(std::filesystem::path(QF_SOURCE_DIR) / "content" / "data" / "themes.json");
  const nlohmann::json table = nlohmann::json::parse(f, nullptr, false);
  std::vector<std::string> out;
  if (table.is_object() && table.contains("themes"))
    for (const auto& t : table["themes"]) out.push_back(t.value("music", ""));
  return out;
}

nlohmann::json load_clip_list() {
  std::ifstream f(kAudioDir / "clips.json");
  return nlohmann::json::parse(f, nullptr, /*allow_exceptions=*/false);
}

TEST(GeneratedClips, ClipListNamesEachGameClipOnceWithAnExistingFile) {
  const nlohmann::json list = load_clip_list();
  ASSERT_TRUE(list.is_array()) << "clips.json is missing or not a JSON array";
  std::set<std::string> names;
  for (const auto& entry : list) {
    const char* kind = entry.contains("score") ? "score" : "file";
    ASSERT_TRUE(entry.is_object() && entry.contains("name") && entry.contains(kind))
        << entry.dump();
    const std::string name = entry["name"].get<std::string>();
    EXPECT_TRUE(names.insert(name).second) << "clip listed twice: " << name;
    EXPECT_TRUE(std::filesystem::is_regular_file(kAudioDir / entry[kind].get<std::string>()))
        << name;
  }
  std::set<std::string> expected;
  for (const ClipCase& c : kClips) expected.insert(c.name);
  for (const std::string& piece : theme_music()) expected.insert(piece);
  EXPECT_EQ(names, expected);
}

TEST(GeneratedClips, EveryClipIsAValidUnclippedFadedWav) {
  const nlohmann::json list = load_clip_list();
  ASSERT_TRUE(list.is_array());
  for (const auto& entry : list) {
    if (entry.contains("score")) continue;  // the scores have their own test
    const std::string file = entry.value("file", "");
    SCOPED_TRACE(file);
    const Wav w = parse_wav(read_bytes(kAudioDir / file));
    EXPECT_EQ(w.format, 1) << "PCM";
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.block_align, 2);
    EXPECT_EQ(w.byte_rate, 88200u);
    const double seconds = static_cast<double>(w.samples.size()) / 44100.0;
    EXPECT_GE(seconds, 0.05);
    EXPECT_LE(seconds, 1.2) << "a one-shot, not a piece of music";
    ASSERT_FALSE(w.samples.empty());

    int peak = 0;
    for (std::int16_t s : w.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LT(peak, 32767) << "a sample sits at full scale: the clip clips";
    EXPECT_GT(peak, 32767 / 4) << "the clip is nearly silent";
    // Fades: the first and last samples are at (or next to) zero so playback does not click.
    EXPECT_LE(std::abs(w.samples.front()), 64);
    EXPECT_LE(std::abs(w.samples.back()), 64);
  }
}

TEST(GeneratedClips, EachClipSoundsLikeItsName) {
  double last_step = 0.0;
  for (const ClipCase& c : kClips) {
    SCOPED_TRACE(c.name);
    const Wav w = parse_wav(read_bytes(kAudioDir / (std::string(c.name) + ".wav")));
    ASSERT_FALSE(w.samples.empty());
    const double early = pitch(w.samples, 0.02, 0.2);
    const double late = pitch(w.samples, 0.6, 0.9);
    switch (c.shape) {
      case Shape::Tick:
        EXPECT_LE(w.samples.size(), 44100u / 10) << "a UI tick is short";
        EXPECT_GT(pitch(w.samples, 0.0, 0.5), 1000.0);
        break;
      case Shape::Rising:
        EXPECT_GT(late, early * 1.15) << "early " << early << " Hz, late " << late << " Hz";
        break;
      case Shape::Falling:
        EXPECT_LT(late, early / 1.15) << "early " << early << " Hz, late " << late << " Hz";
        break;
      case Shape::Thud:
        EXPECT_LT(late, 200.0) << "the body of an impact is low";
        EXPECT_LT(late, early);
        break;
      case Shape::Tone: {
        // Each step climbed rings higher than the one below it.
        const double f = pitch(w.samples, 0.05, 0.6);
        EXPECT_GT(f, last_step * 1.03) << "step tone " << f << " Hz after " << last_step;
        last_step = f;
        break;
      }
    }
  }
}

// A piece must not be heard repeating within a run: over a minute before it loops, no seam on
// the loop, under full scale, and each theme with a piece of its own.
TEST(GeneratedClips, EachThemeHasItsOwnMinuteLongSeamlessPiece) {
  const nlohmann::json list = load_clip_list();
  ASSERT_TRUE(list.is_array());
  std::set<std::string> seen;
  std::vector<std::int16_t> first_second_of_previous;
  for (const std::string& piece : theme_music()) {
    SCOPED_TRACE(piece);
    EXPECT_TRUE(seen.insert(piece).second) << "two themes share a piece";
    std::string file;
    for (const auto& e : list)
      if (e.value("name", "") == piece) file = e.value("score", "");
    ASSERT_FALSE(file.empty()) << "the theme's piece is no score of the clip list";
    engine::Score score;
    std::string error;
    ASSERT_TRUE(engine::parse_score(read_bytes(kAudioDir / file), score, error)) << error;
    const std::vector<std::int16_t> s = engine::synth::to_pcm16(engine::render_score(score));
    const double seconds = static_cast<double>(s.size()) / score.rate;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 120.0);
    int peak = 0, widest = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      peak = std::max(peak, std::abs(static_cast<int>(s[i])));
      if (i > 0) widest = std::max(widest, std::abs(s[i] - s[i - 1]));
    }
    EXPECT_LT(peak, 32767);
    EXPECT_GT(peak, 32767 / 4);
    EXPECT_LE(std::abs(s.front() - s.back()), widest) << "the loop's seam clicks";
    // Not one bar over and over: the second half is not the first half again.
    const std::size_t half = s.size() / 2;
    long long differ = 0;
    for (std::size_t i = 0; i < half; ++i) differ += std::abs(s[i] - s[i + half]);
    EXPECT_GT(differ / static_cast<long long>(half), 200);
    const std::vector<std::int16_t> head(s.begin(), s.begin() + score.rate);
    EXPECT_NE(head, first_second_of_previous) << "two themes open alike";
    first_second_of_previous = head;
  }
  EXPECT_GE(seen.size(), 4u);
}

}  // namespace
