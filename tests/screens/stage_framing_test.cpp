// The shop's preview stage as drawn at the phone shapes: every skin, turned any way on the
// turntable, lies whole inside the preview window (the gap between the shop's header and its
// panel, clear of its turning arrows) and fills a good part of it. The stage camera's view is
// projected with the same scene drawer the window uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/render/null_renderer.h"
#include "platform/render/scene_draw.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/ui/ui_frame.h"
#include "tests/screens/shop_fixture.h"

namespace qf_test {
namespace {

constexpr int kSkins = 12;

class StageFraming : public ShopTest, public ::testing::WithParamInterface<Shape> {};

// The box of `path` under the shop layer, in window pixels (origin bottom-left).
engine::UiBox pixel_box(KestrelQuiverfall::ShopLayerHelper& shop, const std::string& path) {
  engine::Transform* t = shop.transform().find(path);
  engine::UiFrame frame;
  engine::Canvas* canvas = nullptr;
  if (!t || !engine::ui_frame_of(t->game_object(), frame, &canvas) || !canvas) return {};
  const engine::UiBox b = frame.box();
  return {b.min * canvas->scale(), b.max * canvas->scale()};
}

TEST_P(StageFraming, EverySkinShowsWholeAndLargeInThePreviewWindow) {
  const Shape shape = GetParam();
  ShopTest& t = *this;
  t.game.pointer.resize(shape.width, shape.height);
  engine::NullRenderer renderer(std::string(QF_SOURCE_DIR) + "/content");
  t.game.eng->set_renderer(&renderer);
  t.open_game([](KestrelQuiverfall::PlayerData& d) {
    for (int k = 0; k < kSkins; ++k) d.unlock_skin(k);
  });
  ASSERT_FALSE(HasFatalFailure());
  t.open_shop();
  t.game.run_for(1.5);
  const glm::ivec2 viewport(shape.width, shape.height);
  // The preview window: between the header and the panel, and between the turning arrows.
  const float bottom = pixel_box(*t.shop, "Panel").max.y;
  const float top = pixel_box(*t.shop, "Header").min.y;
  const float left = pixel_box(*t.shop, "Left").max.x;
  const float right = pixel_box(*t.shop, "Right").min.x;
  ASSERT_GT(top - bottom, 50.0f);
  ASSERT_GT(right - left, 50.0f);
  engine::SceneDrawer drawer;
  for (int k = 0; k < kSkins; ++k) {
    t.shop->on_click_item(k);
    t.game.run_for(2.5);
    ASSERT_TRUE(t.stage->ready) << "skin " << k;
    ASSERT_EQ(t.stage->transform().child_count(), 1u) << "skin " << k;
    float best_fill = 0.0f;
    for (int turn = 0; turn < 4; ++turn) {
      drawer.begin_and_draw(t.game.engine().world(), renderer, viewport);
      renderer.end_frame();
      const engine::CameraView& cam = renderer.last_frame().camera;
      const glm::mat4 clip = cam.projection * cam.view;
      glm::vec2 lo(1e9f), hi(-1e9f);
      for (const engine::MeshRenderer* mr :
           t.stage->transform()
               .child(0)
               ->game_object()
               .get_components_in_children<engine::MeshRenderer>(true)) {
        const engine::MeshData* data = renderer.mesh_data(renderer.mesh(mr->model));
        ASSERT_NE(data, nullptr) << mr->model;
        const glm::mat4 m = mr->transform().local_to_world();
        for (int i = 0; i < 8; ++i) {
          const glm::vec3 corner((i & 1) ? data->bounds.max.x : data->bounds.min.x,
                                 (i & 2) ? data->bounds.max.y : data->bounds.min.y,
                                 (i & 4) ? data->bounds.max.z : data->bounds.min.z);
          const glm::vec4 c = clip * m * glm::vec4(corner, 1.0f);
          ASSERT_GT(c.w, 0.0f) << mr->model << " behind the camera";
          const glm::vec2 px = (glm::vec2(c) / c.w * 0.5f + 0.5f) * glm::vec2(viewport);
          lo = glm::min(lo, px);
          hi = glm::max(hi, px);
        }
      }
      const std::string what = "skin " + std::to_string(k) + " turned " +
                               std::to_string(turn * 45) + " degrees at " +
                               std::to_string(shape.width) + "x" + std::to_string(shape.height);
      EXPECT_GE(lo.x, left) << what << ": under the left arrow";
      EXPECT_LE(hi.x, right) << what << ": under the right arrow";
      EXPECT_GE(lo.y, bottom) << what << ": below the window";
      EXPECT_LE(hi.y, top) << what << ": above the window";
      const float fill = std::max((hi.x - lo.x) / (right - left), (hi.y - lo.y) / (top - bottom));
      // Turned end-on to the camera an arrow looks short; turned sideways it spans the window.
      EXPECT_GE(fill, 0.3f) << what << ": small in the window";
      best_fill = std::max(best_fill, fill);
      // Held for 45 frames, the turntable turns 45 degrees.
      t.shop->on_left_down();
      t.game.frames(45);
      t.shop->on_left_up();
    }
    EXPECT_GE(best_fill, 0.7f) << "skin " << k << " never fills the window";
  }
  t.game.eng->set_renderer(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Shapes, StageFraming,
                         ::testing::Values(Shape{540, 960}, Shape{1080, 2400}),
                         [](const auto& shape_info) {
                           return std::to_string(shape_info.param.width) + "x" +
                                  std::to_string(shape_info.param.height);
                         });

}  // namespace
}  // namespace qf_test
