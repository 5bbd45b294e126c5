// The start screen's unseen warm-up frame: it draws one of each kind of thing (none left out by
// culling, or the driver would not compile that program), keeps nothing, and leaves the next
// frame's picture as it would have been.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/gl/gl_renderer.h"
#include "platform/render/null_renderer.h"
#include "platform/render/test_window.h"
#include "platform/render/warm_up.h"
#include "platform/sdl/sdl_window.h"

namespace engine {
namespace {

TEST(WarmUpFrame, DrawsEveryKindOnceAndKeepsNothing) {
  NullRenderer renderer(std::string(QF_SOURCE_DIR) + "/content");
  const int meshes = renderer.mesh_count(), textures = renderer.texture_count();
  draw_warm_up_frame(renderer, {540, 960});
  const RenderStats& s = renderer.stats();
  EXPECT_EQ(s.mesh_instances, 2) << "an opaque and a see-through one";
  EXPECT_EQ(s.culled_instances, 0);
  EXPECT_EQ(s.mesh_batches, 2);
  EXPECT_GE(s.shadows, 1);
  EXPECT_EQ(s.texts, 2) << "a 3D one and a label";
  EXPECT_EQ(s.particles, 1);
  EXPECT_EQ(s.ui_rects, 3) << "a plain, a rounded and a clipped one; no picture loaded yet";
  EXPECT_EQ(renderer.mesh_count(), meshes);
  EXPECT_EQ(renderer.texture_count(), textures);
}

// Drawn again once pictures are loaded, each of them is sampled once.
TEST(WarmUpFrame, DrawsEveryLoadedPictureOnce) {
  const std::string content = std::string(QF_SOURCE_DIR) + "/content";
  NullRenderer renderer(content);
  for (const char* picture : {"/Quiverfall/Image/Arrow/0.png", "/Quiverfall/Image/Enemy/1.png"})
    ASSERT_NE(renderer.load_texture(content + picture), 0u) << picture;
  draw_warm_up_frame(renderer, {540, 960});
  EXPECT_EQ(renderer.stats().ui_rects, 3 + 2);
  EXPECT_EQ(renderer.texture_count(), 2);
}

TEST(WarmUpFrame, TheNextFrameLooksTheSameInAWindow) {
  SdlWindow window;
  if (const std::string why = test_support::open_test_window(window, 90, 160); !why.empty())
    GTEST_SKIP() << why;
  GlRendererOptions ro;
  ro.content_root = std::string(QF_SOURCE_DIR) + "/content";
  std::unique_ptr<Renderer> renderer = create_gl_renderer(ro);
  ASSERT_NE(renderer, nullptr);
  auto start_screen = [&] {
    return test_support::draw_and_read(*renderer, window, [&] {
      UiRect rect;
      rect.position = {540, 960};
      rect.size = {600, 300};
      rect.color = {0.2f, 0.7f, 0.3f, 1.0f};
      renderer->draw_ui_rect(rect);
      TextStyle style;
      style.height = 200;
      renderer->draw_ui_text("PLAY", {540, 960}, style);
    });
  };
  // A picture loaded, so that the warm-up frame samples one too.
  ASSERT_NE(renderer->load_texture(ro.content_root + "/Quiverfall/Image/Arrow/0.png"), 0u);
  const std::vector<std::uint8_t> before = start_screen();
  const int meshes = renderer->mesh_count(), textures = renderer->texture_count();
  draw_warm_up_frame(*renderer, window.drawable_size());
  EXPECT_EQ(start_screen(), before);
  EXPECT_EQ(renderer->mesh_count(), meshes);
  EXPECT_EQ(renderer->texture_count(), textures);
  renderer.reset();
  window.close();
}

}  // namespace
}  // namespace engine
