// The committed one-shot clips and music loop (written by tools/gen_sounds) and their clip list:
// every file is a well-formed 16-bit mono 44.1 kHz WAV of the right length, never hits full scale,
// starts and ends at silence, and moves in pitch the way its name promises.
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

enum class Shape { Tick, Rising, Falling, Thud, Loop };

struct ClipCase {
  const char* name;
  Shape shape;
};

// The names the game plays clips by; each with the gesture its sound must make.
const ClipCase kClips[] = {
    {"click", Shape::Tick},     {"obtainCoin", Shape::Rising}, {"upgrade", Shape::Rising},
    {"collision", Shape::Thud}, {"increase", Shape::Rising},   {"consume", Shape::Falling},
    {"win", Shape::Rising},     {"fail", Shape::Falling},      {"coinWave", Shape::Tick},
    {"music", Shape::Loop},
};

bool is_loop(const std::string& name) {
  for (const ClipCase& c : kClips)
    if (name == c.name) return c.shape == Shape::Loop;
  return false;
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
    ASSERT_TRUE(entry.is_object() && entry.contains("name") && entry.contains("file"))
        << entry.dump();
    const std::string name = entry["name"].get<std::string>();
    EXPECT_TRUE(names.insert(name).second) << "clip listed twice: " << name;
    EXPECT_TRUE(std::filesystem::is_regular_file(kAudioDir / entry["file"].get<std::string>()))
        << name;
  }
  std::set<std::string> expected;
  for (const ClipCase& c : kClips) expected.insert(c.name);
  EXPECT_EQ(names, expected);
}

TEST(GeneratedClips, EveryClipIsAValidUnclippedFadedWav) {
  const nlohmann::json list = load_clip_list();
  ASSERT_TRUE(list.is_array());
  for (const auto& entry : list) {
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
    const bool loop = is_loop(entry.value("name", ""));
    EXPECT_GE(seconds, loop ? 4.0 : 0.05);
    EXPECT_LE(seconds, loop ? 16.0 : 0.6);
    ASSERT_FALSE(w.samples.empty());

    int peak = 0;
    for (std::int16_t s : w.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LT(peak, 32767) << "a sample sits at full scale: the clip clips";
    EXPECT_GT(peak, 32767 / 4) << "the clip is nearly silent";
    if (loop) continue;  // a loop has no ends; its seam is checked below
    // Fades: the first and last samples are at (or next to) zero so playback does not click.
    EXPECT_LE(std::abs(w.samples.front()), 64);
    EXPECT_LE(std::abs(w.samples.back()), 64);
  }
}

TEST(GeneratedClips, EachClipSoundsLikeItsName) {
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
      case Shape::Loop: {
        // Played end to start, the seam must be no bigger a step than the track takes anywhere
        // else: a jump there clicks once per pass.
        int widest = 0;
        for (std::size_t i = 1; i < w.samples.size(); ++i)
          widest = std::max(widest, std::abs(w.samples[i] - w.samples[i - 1]));
        EXPECT_LE(std::abs(w.samples.front() - w.samples.back()), widest);
        EXPECT_GT(pitch(w.samples, 0.0, 1.0), 80.0) << "music, not a hum";
        break;
      }
    }
  }
}

}  // namespace
