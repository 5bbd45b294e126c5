// The renderer's shared half, seen through the headless backend: mesh loading and caching,
// batching and draw-call counts (with and without instancing), text and UI bookkeeping, and the
// camera conventions every backend shares.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/render/null_renderer.h"

namespace engine {
namespace {

class NullRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("qf_render_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "models");
    write("Box", R"({"parts": [{"shape": "box", "size": [1, 2, 1], "position": [0, 1, 0]}]})");
    write(
        "Gate",
        R"({"parts": [{"shape": "box"}, {"shape": "box", "position": [0, 2, 0], "color": [1, 1, 1, 0.4]}]})");
    write("Broken", R"({"parts": [{"shape": "blob"}]})");
    write("Pole", R"({"parts": [{"shape": "cylinder", "radius": 0.1, "height": 2, "segments": 16},
                                {"shape": "sphere", "radius": 0.05, "position": [0, 1, 0]}]})");
    previous_ = set_log_sink([this](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error) errors_.emplace_back(line);
    });
    renderer_ = std::make_unique<NullRenderer>(root_.string());
  }
  void TearDown() override {
    set_log_sink(previous_);
    std::filesystem::remove_all(root_);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / "models" / (name + ".json")) << text;
  }

  std::filesystem::path root_;
  std::vector<std::string> errors_;
  LogSink previous_;
  std::unique_ptr<NullRenderer> renderer_;
};

TEST_F(NullRendererTest, MeshesLoadOnceAndABadOneFallsBackToTheCubeWithOneError) {
  Renderer& r = *renderer_;
  const MeshId box = r.mesh("Box");
  EXPECT_NE(box, 0u);
  EXPECT_EQ(r.mesh("Box"), box);
  EXPECT_NEAR(r.mesh_data(box)->bounds.max.y, 2.0f, 1e-5f);

  const MeshId broken = r.mesh("Broken");
  const MeshId missing = r.mesh("Missing");
  EXPECT_EQ(broken, missing) << "both get the shared fallback cube";
  EXPECT_NE(broken, box);
  r.mesh("Missing");
  ASSERT_EQ(errors_.size(), 2u) << "each bad name is reported once";
  EXPECT_NE(errors_[0].find("Broken.json: part 0: unknown shape 'blob'"), std::string::npos)
      << errors_[0];
  EXPECT_NE(errors_[1].find("Missing.json"), std::string::npos) << errors_[1];

  // Names from templates cannot reach outside the models folder.
  errors_.clear();
  EXPECT_EQ(r.mesh("../models/Box"), broken);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("not a plain name"), std::string::npos);
}

TEST_F(NullRendererTest, InstancesOfAMeshShareOneDrawUnlessInstancingIsOff) {
  Renderer& r = *renderer_;
  const MeshId box = r.mesh("Box"), gate = r.mesh("Gate");
  auto frame = [&] {
    r.begin_frame(CameraView{});
    for (int i = 0; i < 100; ++i) r.draw_mesh(box, glm::mat4(1.0f));
    for (int i = 0; i < 3; ++i) r.draw_mesh(gate, glm::mat4(1.0f));
    r.draw_mesh(box, glm::mat4(1.0f), glm::vec4(1, 1, 1, 0.5f));  // fading: blended pass
    r.draw_mesh(box, glm::mat4(1.0f), glm::vec4(1.0f), kDrawUnlit);
    r.end_frame();
  };
  frame();
  const RenderStats s = r.stats();
  EXPECT_EQ(s.mesh_instances, 105);
  EXPECT_EQ(s.mesh_batches, 4);
  EXPECT_EQ(s.triangles, 102 * 12 + 3 * 24);
  // Sky, box, gate (opaque part and see-through panel), faded box, unlit box.
  EXPECT_EQ(s.draw_calls, 1 + 1 + 2 + 1 + 1);

  r.set_instancing(false);
  frame();
  EXPECT_EQ(r.stats().draw_calls, 1 + 100 + 3 * 2 + 1 + 1);
  EXPECT_EQ(r.stats().mesh_instances, 105);
}

TEST_F(NullRendererTest, SmallOnScreenModelsUseTheirFarVersion) {
  Renderer& r = *renderer_;
  const MeshId pole = r.mesh("Pole");
  const MeshId far = r.far_version(pole);
  ASSERT_NE(far, 0u);
  EXPECT_LT(r.mesh_data(far)->triangle_count() * 2, r.mesh_data(pole)->triangle_count());
  EXPECT_EQ(r.far_version(r.mesh("Box")), 0u) << "a box has nothing to simplify";
  CameraView cam;
  cam.look_at({0, 0, -5}, {0, 0, 0}, 60.0f, 0.3f, 1000.0f);
  cam.fog_end = 1000.0f;  // the far pole stays out of the fog
  auto frame = [&](const CameraView& c) {
    r.begin_frame(c);
    r.draw_mesh(pole, glm::mat4(1.0f));                                        // near: full
    r.draw_mesh(pole, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 500)));  // far: simpler
    r.end_frame();
  };
  frame(cam);
  EXPECT_EQ(r.stats().far_instances, 1);
  EXPECT_EQ(r.stats().mesh_batches, 2);
  EXPECT_EQ(r.stats().triangles, static_cast<long>(r.mesh_data(pole)->triangle_count() +
                                                   r.mesh_data(far)->triangle_count()));
  r.set_lod_pixels(0.0f);
  frame(cam);
  EXPECT_EQ(r.stats().far_instances, 0);
  r.set_lod_pixels(32.0f);
  CameraView flat = cam;
  flat.projection = glm::mat4(1.0f);  // orthographic: size does not shrink with distance
  frame(flat);
  EXPECT_EQ(r.stats().far_instances, 0);
}

TEST_F(NullRendererTest, MiddleSizedOnScreenModelsUseTheirMiddleVersion) {
  Renderer& r = *renderer_;
  const MeshId pole = r.mesh("Pole");
  const MeshId mid = r.mid_version(pole), far = r.far_version(pole);
  ASSERT_NE(mid, 0u);
  ASSERT_NE(far, 0u);
  EXPECT_EQ(r.mid_version(r.mesh("Box")), 0u) << "a box has nothing to simplify";
  r.set_lod_pixels(32.0f);
  r.set_mid_pixels(160.0f);
  CameraView cam;
  cam.look_at({0, 0, -1}, {0, 0, 0}, 60.0f, 0.3f, 1000.0f);
  // The pole's bounding radius (about 1.03) covers 1.03 * 831 / distance pixels at 960 high and
  // 60 degrees: 214 at 4 (full), 86 at 10 (middle), 17 at 50 (far).
  const float distances[] = {4.0f, 10.0f, 50.0f};
  auto frame = [&] {
    r.begin_frame(cam);
    for (float d : distances)
      r.draw_mesh(pole, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, d - 1.0f)));
    r.end_frame();
  };
  frame();
  EXPECT_EQ(r.stats().mid_instances, 1);
  EXPECT_EQ(r.stats().far_instances, 1);
  EXPECT_EQ(r.stats().mesh_batches, 3);
  auto tris = [&](MeshId id) { return static_cast<long>(r.mesh_data(id)->triangle_count()); };
  EXPECT_EQ(r.stats().triangles, tris(pole) + tris(mid) + tris(far));

  // Turned off, the middle one is drawn in full; the far one stays far.
  r.set_mid_pixels(0.0f);
  frame();
  EXPECT_EQ(r.stats().mid_instances, 0);
  EXPECT_EQ(r.stats().far_instances, 1);
  EXPECT_EQ(r.stats().triangles, 2 * tris(pole) + tris(far));
}

TEST_F(NullRendererTest, InstancesOutsideTheViewAreCulledButTheirShadowsMayShow) {
  Renderer& r = *renderer_;
  const MeshId box = r.mesh("Box");
  CameraView cam;
  cam.look_at({0, 1, -10}, {0, 1, 0}, 60.0f, 0.3f, 100.0f);
  auto at = [](glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p); };
  auto frame = [&] {
    r.begin_frame(cam);
    r.draw_mesh(box, at({0, 0, 0}));    // in front
    r.draw_mesh(box, at({0, 0, -20}));  // behind the eye
    r.draw_mesh(box, at({60, 0, 0}));   // far to the right
    r.draw_mesh(box, at({0, 0, 150}));  // past the far plane
    // Just past the right edge (at 3.25 here), by more than the box's sphere but less than its
    // shadow's reach.
    r.draw_mesh(box, at({4.7f, 0, 0}), glm::vec4(1.0f), kDrawShadow);
    r.end_frame();
  };
  frame();
  EXPECT_EQ(r.stats().mesh_instances, 1);
  EXPECT_EQ(r.stats().culled_instances, 4);
  EXPECT_EQ(r.stats().triangles, 12);
  EXPECT_EQ(renderer_->last_frame().shadows.size(), 1u) << "the footprint may reach the view";
  r.set_culling(false);
  frame();
  EXPECT_EQ(r.stats().mesh_instances, 5);
  EXPECT_EQ(r.stats().culled_instances, 0);
}

TEST_F(NullRendererTest, ModelsWhollyPastTheFogsEndAreCulled) {
  Renderer& r = *renderer_;
  const MeshId box = r.mesh("Box");  // 1 x 2 x 1: a sphere of radius about 1.22
  CameraView cam;
  cam.look_at({0, 1, -10}, {0, 1, 0}, 60.0f, 0.3f, 500.0f);
  cam.fog_start = 20.0f;
  cam.fog_end = 50.0f;
  auto at = [](float z) { return glm::translate(glm::mat4(1.0f), {0, 0, z}); };
  auto frame = [&] {
    r.begin_frame(cam);
    r.draw_mesh(box, at(39.0f), glm::vec4(1.0f), kDrawShadow);  // its near side inside the fog
    r.draw_mesh(box, at(45.0f), glm::vec4(1.0f), kDrawShadow);  // wholly past its end
    r.end_frame();
  };
  frame();
  EXPECT_EQ(r.stats().mesh_instances, 1);
  EXPECT_EQ(r.stats().culled_instances, 1);
  EXPECT_EQ(renderer_->last_frame().shadows.size(), 1u);

  cam.fog_end = cam.fog_start;  // no fog: nothing hides what the view holds
  frame();
  EXPECT_EQ(r.stats().mesh_instances, 2);
  r.set_culling(false);
  cam.fog_end = 50.0f;
  frame();
  EXPECT_EQ(r.stats().mesh_instances, 2);
}

TEST_F(NullRendererTest, EachFrameStartsEmptyAndDrawsOutsideAFrameAreIgnored) {
  Renderer& r = *renderer_;
  const MeshId box = r.mesh("Box");
  r.draw_mesh(box, glm::mat4(1.0f));  // before any frame
  r.begin_frame(CameraView{});
  r.draw_mesh(box, glm::mat4(1.0f));
  r.draw_mesh(0, glm::mat4(1.0f));    // no mesh
  r.draw_mesh(999, glm::mat4(1.0f));  // not a mesh
  r.end_frame();
  EXPECT_EQ(r.stats().mesh_instances, 1);
  r.begin_frame(CameraView{});
  r.end_frame();
  EXPECT_EQ(r.stats().mesh_instances, 0);
  EXPECT_EQ(r.stats().draw_calls, 1);  // the sky alone
  EXPECT_EQ(renderer_->frames_rendered(), 2);
}

TEST_F(NullRendererTest, ShadowFootprintFollowsTheModelsBaseAndScale) {
  Renderer& r = *renderer_;
  const MeshId box = r.mesh("Box");  // 1 x 2 x 1, standing on y = 0
  glm::mat4 world(1.0f);
  world[0] *= 3.0f;  // three times wider
  world[3] = glm::vec4(5, 10, 0, 1);
  r.begin_frame(CameraView{});
  r.draw_mesh(box, world, glm::vec4(1.0f), kDrawShadow);
  r.draw_shadow({0, 0, 7}, 2.0f);
  r.end_frame();
  ASSERT_EQ(renderer_->last_frame().shadows.size(), 2u);
  const ShadowItem& s = renderer_->last_frame().shadows[0];
  EXPECT_NEAR(s.center.y, 10.02f, 1e-4f) << "just above the model's lowest point";
  EXPECT_NEAR(s.center.x, 5.0f, 1e-4f);
  EXPECT_GT(glm::length(s.axis_x), 2.5f * glm::length(s.axis_z));
  EXPECT_EQ(r.stats().shadows, 2);
  EXPECT_EQ(r.stats().draw_calls, 1 + 1 + 1);  // sky, box, all shadows in one
}

TEST_F(NullRendererTest, TextCountsVisibleCharactersAndSkipsBlankText) {
  Renderer& r = *renderer_;
  r.begin_frame(CameraView{});
  r.draw_text_3d(
      "\xC3\xB7"
      "3",
      glm::mat4(1.0f), glm::vec4(1.0f), 1.0f);  // "÷3"
  r.draw_text_3d("X1.0", glm::mat4(1.0f), glm::vec4(1.0f), 1.0f);
  r.draw_text_3d("   ", glm::mat4(1.0f), glm::vec4(1.0f), 1.0f);
  TextStyle ui;
  ui.height = 40.0f;
  r.draw_ui_text("TAP TO\nPLAY", {540, 200}, ui);
  r.end_frame();
  EXPECT_EQ(r.stats().glyphs, 2 + 4 + 9);
  EXPECT_EQ(r.stats().texts, 3);
  ASSERT_EQ(renderer_->last_frame().texts_3d.size(), 2u);
  EXPECT_EQ(renderer_->last_frame().texts_3d[0].text, U"\u00F73");
  EXPECT_EQ(r.stats().draw_calls, 1 + 1 + 1);  // sky, all 3D text, the UI
}

TEST_F(NullRendererTest, UiBatchesBreakOnlyWhereThePictureChanges) {
  Renderer& r = *renderer_;
  std::ofstream(root_ / "a.png") << "x";
  std::ofstream(root_ / "b.png") << "x";
  const TextureId a = r.load_texture((root_ / "a.png").string());
  const TextureId b = r.load_texture((root_ / "b.png").string());
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(r.load_texture((root_ / "a.png").string()), a);
  EXPECT_EQ(r.load_texture((root_ / "none.png").string()), 0u);

  UiRect plain, pic_a, pic_b;
  pic_a.texture = a;
  pic_b.texture = b;
  TextStyle style;
  r.begin_frame(CameraView{});
  r.draw_ui_rect(plain);
  r.draw_ui_text("Hi", {0, 0}, style);
  r.draw_ui_rect(pic_a);  // joins: the run had no picture yet
  r.draw_ui_rect(plain);
  r.draw_ui_rect(pic_a);
  r.draw_ui_rect(pic_b);  // breaks
  r.draw_ui_text("Hi", {0, 0}, style);
  r.draw_ui_rect(pic_a);  // breaks again
  UiRect invisible;
  invisible.color.a = 0.0f;
  r.draw_ui_rect(invisible);  // dropped
  r.end_frame();
  std::vector<UiRun> runs(7, UiRun{0, 0, 0});  // left over from another frame: replaced
  ui_runs(renderer_->last_frame(), runs);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(ui_run_count(renderer_->last_frame()), 3u);
  EXPECT_EQ(runs[0].texture, a);
  EXPECT_EQ(runs[0].end - runs[0].begin, 5u);
  EXPECT_EQ(runs[1].texture, b);
  EXPECT_EQ(runs[2].texture, a);
  EXPECT_EQ(r.stats().ui_rects, 6);
  EXPECT_EQ(r.stats().draw_calls, 1 + 3);
}

TEST_F(NullRendererTest, PicturesOfModelsGetIdsWithoutPixels) {
  Renderer& r = *renderer_;
  const TextureId a = r.render_picture(r.mesh("Box"), {64, 64}, {});
  const TextureId b = r.render_picture(r.mesh("Box"), {64, 64}, {0, 90, 0});
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(r.render_picture(0, {64, 64}, {}), 0u);
  EXPECT_EQ(r.render_picture(r.mesh("Box"), {-1, 64}, {}), 0u);
  EXPECT_EQ(errors_.size(), 2u);
}

TEST_F(NullRendererTest, HasNoPixels) {
  EXPECT_FALSE(renderer_->save_screenshot((root_ / "shot.png").string()));
  EXPECT_FALSE(std::filesystem::exists(root_ / "shot.png"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].rfind("render: ", 0), 0u);
}

TEST(CameraView, LooksAlongPlusZWithPlusXOnTheRight) {
  CameraView cam;
  cam.viewport = {540, 960};
  cam.look_at({0, 0, -10}, {0, 0, 0}, 60.0f, 0.3f, 100.0f);
  auto ndc = [&](glm::vec3 p) {
    const glm::vec4 c = cam.projection * cam.view * glm::vec4(p, 1.0f);
    return glm::vec3(c) / c.w;
  };
  EXPECT_NEAR(ndc({0, 0, 0}).x, 0.0f, 1e-5f);
  EXPECT_GT(ndc({1, 0, 0}).x, 0.0f) << "+x is on the right";
  EXPECT_GT(ndc({0, 1, 0}).y, 0.0f) << "+y is up";
  EXPECT_LT(ndc({0, 0, 0}).z, ndc({0, 0, 20}).z) << "further is deeper";
  EXPECT_LT((cam.projection * cam.view * glm::vec4(0, 0, -20, 1)).w, 0.0f)
      << "behind the eye is clipped";
  EXPECT_NEAR(glm::distance(cam.eye(), glm::vec3(0, 0, -10)), 0.0f, 1e-4f);

  // Straight down still gives a usable camera.
  cam.look_at({0, 10, 0}, {0, 0, 0}, 60.0f, 0.3f, 100.0f);
  const glm::vec3 p = ndc({0, 0, 0});
  EXPECT_NEAR(p.x, 0.0f, 1e-4f);
  EXPECT_NEAR(p.y, 0.0f, 1e-4f);
}

TEST(UiScale, FollowsTheWindowBetweenWidthAndHeight) {
  const glm::vec2 ref(1080, 1920);
  EXPECT_FLOAT_EQ(ui_scale({1080, 1920}, ref, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(ui_scale({540, 960}, ref, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(ui_scale({540, 1920}, ref, 0.0f), 0.5f);  // matches the width
  EXPECT_FLOAT_EQ(ui_scale({540, 1920}, ref, 1.0f), 1.0f);  // matches the height
  EXPECT_NEAR(ui_scale({540, 1920}, ref, 0.5f), std::sqrt(0.5f), 1e-6f);
  EXPECT_FLOAT_EQ(ui_scale({0, 0}, ref, 0.5f), 1.0f)
      << "a minimised window does not divide by zero";

  NullRenderer r;
  CameraView cam;
  cam.viewport = {540, 960};
  r.begin_frame(cam);
  r.end_frame();
  EXPECT_EQ(r.ui_canvas_size(), glm::vec2(1080, 1920));
}

}  // namespace
}  // namespace engine

#include "platform/core/engine.h"
#include "platform/core/world.h"
#include "platform/render/scene_draw.h"
#include "platform/scene/mesh_renderer.h"

namespace engine {
namespace {

// A screen shows its own view by switching on a camera of higher depth; switched off, the scene's
// camera draws again.
TEST(SceneCamera, TheActiveCameraOfHighestDepthDraws) {
  Engine eng;
  NullRenderer r;
  SceneDrawer drawer;
  GameObject& main = eng.world().create_object("Main");
  main.transform().set_position({0, 3, -5});
  main.add_component<Camera>();
  GameObject& stage = eng.world().create_object("Stage");
  stage.transform().set_position({2490, 2, 0});
  stage.add_component<Camera>().depth = 1;
  auto eye = [&] {
    drawer.begin_and_draw(eng.world(), r, {540, 960});
    r.end_frame();
    return r.last_frame().camera.eye();
  };
  EXPECT_NEAR(eye().x, 2490.0f, 1e-2f);
  stage.set_active(false);
  EXPECT_NEAR(eye().x, 0.0f, 1e-2f);
  EXPECT_NEAR(eye().z, -5.0f, 1e-2f);
}

// What comes near the camera fades over the camera's near range and is gone inside it; what
// opts out (the swarm's own badge rides at a fixed distance) is drawn whole however near.
TEST(SceneCamera, NearThingsFadeUnlessTheyOptOut) {
  Engine eng;
  NullRenderer r;
  SceneDrawer drawer;
  Camera& camera = eng.world().create_object("Camera").add_component<Camera>();
  camera.near_fade_start = 4.0f;
  camera.near_fade_end = 2.0f;
  auto label = [&](const char* text, float z, bool fade_near) {
    GameObject& o = eng.world().create_object(text);
    o.transform().set_position({0, 0, z});
    TextMesh& t = o.add_component<TextMesh>();
    t.text = text;
    t.fade_near = fade_near;
  };
  label("a", 1.0f, true);   // inside the near range: not drawn
  label("b", 3.0f, true);   // half way: half seen
  label("c", 10.0f, true);  // far enough: whole
  label("d", 1.0f, false);  // opted out: whole
  drawer.begin_and_draw(eng.world(), r, {540, 960});
  r.end_frame();
  std::map<char32_t, float> alpha;
  for (const TextItem& t : r.last_frame().texts_3d) alpha[t.text.at(0)] = t.style.color.a;
  EXPECT_EQ(alpha.count(U'a'), 0u);
  EXPECT_NEAR(alpha[U'b'], 0.5f, 1e-3f);
  EXPECT_NEAR(alpha[U'c'], 1.0f, 1e-3f);
  EXPECT_NEAR(alpha[U'd'], 1.0f, 1e-3f);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A camera framed for part of the window (a preview seen through a window in the interface):
// its axis meets the frame's centre, and what fit_scale fits lies inside the frame, touching it.
TEST(SceneCamera, AFramedViewFitsWhatItShowsInsideItsFrame) {
  Engine eng;
  NullRenderer r;
  SceneDrawer drawer;
  const glm::ivec2 viewport(540, 960);
  Camera& camera = eng.world().create_object("Camera").add_component<Camera>();
  camera.fov_degrees = 30.0f;
  camera.frame = {0.1f, 0.6f, 0.8f, 0.2f};
  camera.frame_aspect = (0.8f * 540.0f) / (0.2f * 960.0f);
  drawer.begin_and_draw(eng.world(), r, viewport);
  r.end_frame();
  const CameraView& view = r.last_frame().camera;
  // Window pixels from the bottom-left corner.
  auto pixel = [&](glm::vec3 p) {
    const glm::vec4 c = view.projection * view.view * glm::vec4(p, 1.0f);
    return (glm::vec2(c) / c.w * 0.5f + 0.5f) * glm::vec2(viewport);
  };
  const glm::vec2 lo(0.1f * 540.0f, 0.6f * 960.0f), hi(0.9f * 540.0f, 0.8f * 960.0f);
  const glm::vec2 axis = pixel({0.0f, 0.0f, 8.0f});
  EXPECT_NEAR(axis.x, 0.5f * (lo.x + hi.x), 0.01f);
  EXPECT_NEAR(axis.y, 0.5f * (lo.y + hi.y), 0.01f);
  // The fov spans the frame's height: a point at the top of the 30 degree view is on its edge.
  EXPECT_NEAR(pixel({0.0f, 8.0f * std::tan(glm::radians(15.0f)), 8.0f}).y, hi.y, 0.05f);

  const glm::vec3 centre(0.4f, -0.3f, 8.0f);
  std::vector<glm::vec3> ring;
  for (int i = 0; i < 16; ++i) {
    const float a = 0.3927f * static_cast<float>(i);
    ring.push_back({std::cos(a), 0.3f * std::sin(a), 0.8f * std::sin(a)});
  }
  const float s = camera.fit_scale(centre, ring);
  ASSERT_GT(s, 0.0f);
  float closest = 1e9f;
  for (const glm::vec3& offset : ring) {
    const glm::vec2 p = pixel(centre + s * offset);
    EXPECT_GE(p.x, lo.x - 0.05f);
    EXPECT_LE(p.x, hi.x + 0.05f);
    EXPECT_GE(p.y, lo.y - 0.05f);
    EXPECT_LE(p.y, hi.y + 0.05f);
    closest = std::min({closest, p.x - lo.x, hi.x - p.x, p.y - lo.y, hi.y - p.y});
  }
  EXPECT_NEAR(closest, 0.0f, 0.05f) << "the largest fit touches the frame";
  EXPECT_EQ(camera.fit_scale({0.0f, 0.0f, -8.0f}, ring), 0.0f) << "behind the camera";
  camera.frame_aspect = 0.0f;
  EXPECT_EQ(camera.fit_scale(centre, ring), 0.0f) << "no frame laid out yet";
}

}  // namespace
}  // namespace engine
