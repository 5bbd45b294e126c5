// The glyph atlas kept on disk: it reads back what was written, and refuses, with a reason, a file
// made from something else or damaged in any way, so that the atlas is drawn afresh.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/gl/glyph_cache.h"

namespace engine::gl {
namespace {

namespace fs = std::filesystem;

// Writes small glyph atlases to a temporary folder with write_glyph_cache and reads them back with
// read_glyph_cache, in some tests after altering the bytes in between. The fixture supplies the
// folder and one file path, and sample() builds the valid atlas that the read and write tests
// start from. bytes() and put() bypass the cache's own code, so a test can change a file without a
// new checksum being made for it. Refusals are told apart by how their reason starts: "missing",
// "stale: " or "damaged: ". glyph_cache_key is tested separately, against a small file in the same
// folder.
class GlyphCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock's tick count goes into the name so that runs do not share a folder, which matters
    // because TearDown deletes it whole.
    dir_ = fs::temp_directory_path() /
           ("qf-glyph-cache-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
    path_ = (dir_ / "glyph_atlas.cache").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  static GlyphCacheData sample() {
    GlyphCacheData d;
    d.key = "font.ttf|bytes 10|px 64";
    d.size = 64;
    d.ascent = 59;
    d.cap = 46.5f;
    d.line_skip = 75.0f;
    d.shelf_x = 30;
    d.shelf_y = 2;
    d.shelf_h = 3;
    d.glyphs.push_back({U'A', true, 40.0f, -2, 50, 30, 40, {0.0f, 0.0f}, {0.5f, 0.625f}});
    d.glyphs.push_back({U' ', false, 18.0f, 0, 0, 0, 0, {}, {}});
    d.glyphs.push_back({U'\u00F7', true, 44.0f, 1, 33, 20, 20, {0.5f, 0.0f}, {0.8f, 0.3f}});
    // Only the rows in use are stored: shelf_y 2 plus shelf_h 3 makes 5 rows of 64 pixels at 2
    // bytes each, 640 bytes. Changing size or the shelf fields means changing this too, or the
    // sample stops being valid.
    d.pixels.resize(5 * 64 * 2);
    // The cast wraps at 256, so byte 37 holds 259 - 256 = 3. Neighbouring bytes differ, which lets
    // the comparison notice shifted or swapped data.
    for (std::size_t i = 0; i < d.pixels.size(); ++i)
      d.pixels[i] = static_cast<std::uint8_t>(i * 7);
    return d;
  }
  // Binary mode keeps the bytes exact on every platform. A file that cannot be opened gives an
  // empty vector, not an error.
  std::vector<char> bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Replaces the whole file, so a shortened copy does not keep the tail of the longer one before
  // it.
  void put(const std::vector<char>& b) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(GlyphCacheTest, ReadsBackWhatWasWrittenAndLeavesNoAsideFile) {
  const GlyphCacheData d = sample();
  std::string error, why;
  ASSERT_TRUE(write_glyph_cache(path_, d, error)) << error;
  EXPECT_FALSE(fs::exists(path_ + ".new"));
  GlyphCacheData back;
  ASSERT_TRUE(read_glyph_cache(path_, d.key, back, why)) << why;
  EXPECT_EQ(back.size, d.size);
  EXPECT_EQ(back.ascent, d.ascent);
  EXPECT_EQ(back.cap, d.cap);
  EXPECT_EQ(back.line_skip, d.line_skip);
  EXPECT_EQ(back.shelf_x, d.shelf_x);
  EXPECT_EQ(back.shelf_y, d.shelf_y);
  EXPECT_EQ(back.shelf_h, d.shelf_h);
  EXPECT_EQ(back.pixels, d.pixels);
  // This must stop the test on a mismatch, because the loop below indexes back.glyphs by the
  // length of d.glyphs.
  ASSERT_EQ(back.glyphs.size(), d.glyphs.size());
  for (std::size_t i = 0; i < d.glyphs.size(); ++i) {
    EXPECT_EQ(back.glyphs[i].code, d.glyphs[i].code);
    EXPECT_EQ(back.glyphs[i].drawn, d.glyphs[i].drawn);
    EXPECT_EQ(back.glyphs[i].advance, d.glyphs[i].advance);
    EXPECT_EQ(back.glyphs[i].top, d.glyphs[i].top);
    EXPECT_EQ(back.glyphs[i].width, d.glyphs[i].width);
    EXPECT_EQ(back.glyphs[i].uv1, d.glyphs[i].uv1);
  }
}

TEST_F(GlyphCacheTest, RefusesAMissingStaleOrDamagedFileWithAReason) {
  GlyphCacheData out;
  std::string why, error;
  EXPECT_FALSE(read_glyph_cache(path_, "k", out, why));
  EXPECT_EQ(why, "missing");

  const GlyphCacheData d = sample();
  ASSERT_TRUE(write_glyph_cache(path_, d, error)) << error;
  const std::vector<char> good = bytes();
  EXPECT_FALSE(read_glyph_cache(path_, d.key + "|changed", out, why));
  // Searching backwards from position 0 can match only at the very start, so this is a "starts
  // with" test. The reason quotes the key stored in the file, not the one asked for.
  EXPECT_EQ(why.rfind("stale: made from " + d.key, 0), 0u) << why;

  struct Damage {
    const char* what;
    std::function<void(std::vector<char>&)> apply;
    const char* reason;  // how the refusal starts
  };
  // The offsets rely on the file's layout: the magic starts at byte 0, the layout number is at
  // byte 8, and byte 40 is covered by the checksum. A cut at 20 bytes is still inside the header,
  // while one at 28 is past it and so gives a different reason. A change of layout means going
  // over these numbers again.
  const std::vector<Damage> damages = {
      {"empty", [](std::vector<char>& b) { b.clear(); }, "damaged: not a glyph cache"},
      {"other magic", [](std::vector<char>& b) { b[0] = 'X'; }, "damaged: not a glyph cache"},
      {"other layout", [](std::vector<char>& b) { b[8] = 99; }, "stale: written in layout 99"},
      {"cut in the header", [](std::vector<char>& b) { b.resize(20); }, "damaged: not a glyph"},
      {"cut in the picture", [](std::vector<char>& b) { b.resize(b.size() - 1); },
       "damaged: cut short"},
      {"cut after the header", [](std::vector<char>& b) { b.resize(28); }, "damaged: cut short"},
      {"a byte longer", [](std::vector<char>& b) { b.push_back(0); }, "damaged: cut short"},
      {"a changed pixel", [](std::vector<char>& b) { b[b.size() - 10] ^= 1; },
       "damaged: the checksum"},
      {"a changed key", [](std::vector<char>& b) { b[40] ^= 1; }, "damaged: the checksum"},
  };
  for (const Damage& damage : damages) {
    // Each case starts from the undamaged bytes, so damages do not add up.
    std::vector<char> b = good;
    damage.apply(b);
    put(b);
    // Emptied before each read, so that anything found in it afterwards must have come from the
    // refused file.
    out = GlyphCacheData{};
    EXPECT_FALSE(read_glyph_cache(path_, d.key, out, why)) << damage.what;
    EXPECT_EQ(why.rfind(damage.reason, 0), 0u) << damage.what << ": " << why;
    EXPECT_TRUE(out.glyphs.empty() && out.pixels.empty()) << damage.what << ": nothing taken";
  }
}

TEST_F(GlyphCacheTest, RefusesSizesOutOfRangeEvenWithAGoodChecksum) {
  // A file written by a faulty build: consistent on disk, nonsense inside.
  std::vector<std::function<void(GlyphCacheData&)>> faults = {
      [](GlyphCacheData& d) { d.size = 0; },
      [](GlyphCacheData& d) { d.shelf_y = d.size; },
      [](GlyphCacheData& d) { d.pixels.resize(d.pixels.size() + 1); },
      [](GlyphCacheData& d) { d.pixels.resize(static_cast<std::size_t>(d.size + 1) * 128); },
      [](GlyphCacheData& d) { d.glyphs[0].uv1.x = 1.5f; },
      [](GlyphCacheData& d) { d.glyphs[0].width = -1; },
      [](GlyphCacheData& d) { d.cap = 0.0f; },
  };
  for (std::size_t i = 0; i < faults.size(); ++i) {
    // The fault is put in before writing, so the checksum matches the bad values and only the
    // reader's range checks can refuse them. For example, shelf_y = 64 with shelf_h 3 would end at
    // row 67 of a 64-row atlas.
    GlyphCacheData d = sample();
    faults[i](d);
    std::string error, why;
    ASSERT_TRUE(write_glyph_cache(path_, d, error)) << error;
    GlyphCacheData out;
    EXPECT_FALSE(read_glyph_cache(path_, d.key, out, why)) << "fault " << i;
    EXPECT_EQ(why.rfind("damaged: ", 0), 0u) << "fault " << i << ": " << why;
  }
}

TEST_F(GlyphCacheTest, TheKeyFollowsTheFontFileAndTheDrawingSizes) {
  const std::string font = (dir_ / "font.ttf").string();
  EXPECT_EQ(glyph_cache_key(font, 64, 5, 1024), "") << "no file, no key";
  // The temporary stream closes at the end of this statement, so the three bytes are on disk
  // before the key is taken.
  std::ofstream(font) << "abc";
  const std::string key = glyph_cache_key(font, 64, 5, 1024);
  EXPECT_NE(key.find(font), std::string::npos);
  EXPECT_EQ(glyph_cache_key(font, 64, 5, 1024), key);
  EXPECT_NE(glyph_cache_key(font, 48, 5, 1024), key);
  EXPECT_NE(glyph_cache_key(font, 64, 4, 1024), key);
  EXPECT_NE(glyph_cache_key(font, 64, 5, 2048), key);
  // Contents and length stay the same here; only the modification time moves, so the key has to
  // depend on it.
  fs::last_write_time(font, fs::last_write_time(font) - std::chrono::hours(1));
  EXPECT_NE(glyph_cache_key(font, 64, 5, 1024), key) << "a font changed in place";
}

TEST_F(GlyphCacheTest, AFolderThatCannotBeWrittenIsAnErrorNotACrash) {
  std::string error;
  // Neither "no" nor "such" exists, so there is no folder to put the file in.
  EXPECT_FALSE(write_glyph_cache((dir_ / "no" / "such" / "x.cache").string(), sample(), error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace engine::gl
