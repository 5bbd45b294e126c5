// The renderer's glyph atlas kept in a file between starts: written on the first start, read on
// the next, and drawn afresh (with a warning) when the file is damaged or the font has changed;
// whichever way the letters came, the picture is the same. Needs a display (skips without one).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/render/gl/font_face.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/glyph_cache.h"
#include "platform/render/test_window.h"
#include "platform/sdl/sdl_window.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class GlGlyphCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = test_support::open_test_window(window_, 180, 90); !why.empty())
      GTEST_SKIP() << why;
    const std::string system_font = gl::find_font_file("DejaVu Sans:bold");
    if (system_font.empty()) GTEST_SKIP() << "no font";
    dir_ = fs::temp_directory_path() /
           ("qf-gl-glyph-cache-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
    // A copy of our own, so that the test can change it as an updated font package would.
    font_ = (dir_ / "font.ttf").string();
    fs::copy_file(system_font, font_);
    cache_ = (dir_ / "glyph_atlas.cache").string();
    previous_ = set_log_sink([this](LogLevel level, std::string_view line) {
      if (line.find("glyph") != std::string_view::npos)
        lines_.push_back((level == LogLevel::Warning ? "warning: " : "") + std::string(line));
    });
  }
  void TearDown() override {
    if (!dir_.empty()) {
      set_log_sink(previous_);
      fs::remove_all(dir_);
    }
    window_.close();
  }

  /// A label drawn by a renderer made with `cache` (empty: none), as RGBA pixels.
  std::vector<std::uint8_t> label(const std::string& cache) {
    lines_.clear();
    GlRendererOptions ro;
    ro.content_root = std::string(QF_SOURCE_DIR) + "/content";
    ro.font_path = font_;
    ro.glyph_cache = cache;
    std::unique_ptr<Renderer> renderer = create_gl_renderer(ro);
    EXPECT_NE(renderer, nullptr);
    if (!renderer) return {};
    return test_support::draw_and_read(*renderer, window_, [&] {
      TextStyle style;
      style.height = 300;
      renderer->draw_ui_text("Ag 7\xC3\xB7", {540, 960}, style);
    });
  }
  bool said(const std::string& part) const {
    for (const std::string& line : lines_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  bool cache_is_current() const {
    gl::GlyphCacheData data;
    std::string why;
    return gl::read_glyph_cache(cache_, gl::glyph_cache_key(font_, 64, 5, 1024), data, why);
  }

  SdlWindow window_;
  fs::path dir_;
  std::string font_, cache_;
  std::vector<std::string> lines_;
  LogSink previous_;
};

TEST_F(GlGlyphCacheTest, WrittenFirstReadNextRebuiltWhenDamagedOrStaleAndAlwaysTheSamePicture) {
  const std::vector<std::uint8_t> plain = label("");
  ASSERT_FALSE(plain.empty());
  EXPECT_FALSE(fs::exists(cache_));
  int lit = 0;
  for (std::size_t i = 0; i < plain.size(); i += 4) lit += plain[i] > 128;
  EXPECT_GT(lit, 50) << "the label shows";

  EXPECT_EQ(label(cache_), plain) << "first start";
  EXPECT_TRUE(said("no glyph cache at " + cache_ + " yet")) << testing::PrintToString(lines_);
  EXPECT_TRUE(cache_is_current());

  EXPECT_EQ(label(cache_), plain) << "the next start";
  EXPECT_TRUE(said("glyph atlas read from " + cache_)) << testing::PrintToString(lines_);
  EXPECT_FALSE(said("warning: ")) << testing::PrintToString(lines_);

  {  // a byte changed on disk
    std::fstream f(cache_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(5000);
    f.put('\x55');
  }
  EXPECT_EQ(label(cache_), plain) << "after damage";
  EXPECT_TRUE(said("warning: render: the glyph cache " + cache_ + " is damaged"))
      << testing::PrintToString(lines_);
  EXPECT_TRUE(cache_is_current()) << "written again";

  // The font package updated: the file changed in place.
  fs::last_write_time(font_, fs::last_write_time(font_) + std::chrono::hours(1));
  EXPECT_FALSE(cache_is_current());
  EXPECT_EQ(label(cache_), plain) << "after the font changed";
  EXPECT_TRUE(said("warning: render: the glyph cache " + cache_ + " is stale"))
      << testing::PrintToString(lines_);
  EXPECT_TRUE(cache_is_current()) << "written again";
  EXPECT_FALSE(fs::exists(cache_ + ".new"));
}

TEST_F(GlGlyphCacheTest, ACacheThatCannotBeWrittenLeavesTheTextDrawn) {
  const std::vector<std::uint8_t> plain = label("");
  EXPECT_EQ(label((dir_ / "no-such-folder" / "glyph_atlas.cache").string()), plain);
  EXPECT_TRUE(said("warning: render: cannot keep the glyph atlas for the next start"))
      << testing::PrintToString(lines_);
}

}  // namespace
}  // namespace engine
