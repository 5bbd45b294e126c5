// The GL backend drawing real frames. Needs a display (the test scripts run these under Xvfb);
// without one every test here skips itself.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/gl/gl_renderer.h"
#include "platform/render/null_renderer.h"
#include "platform/render/sky.h"
#include "platform/render/test_window.h"
#include "platform/sdl/sdl_window.h"

namespace engine {
namespace {

// The 90 x 160 shape is also written out as plain numbers in the first test's projection, and
// several tests count pixels against fixed limits, so a change of size here means working those
// out again.
constexpr int kWidth = 90, kHeight = 160;

// Googletest makes a new fixture object for each test, so every test starts with its own window
// and a renderer that has drawn no frame. The refusal of a screenshot before the first frame
// depends on this.
class GlRendererTest : public ::testing::Test {
 protected:
  // A skip or a failed ASSERT leaves at once, and googletest then passes over the test body but
  // still calls TearDown. Bodies can therefore use renderer_ without a null check.
  void SetUp() override {
    if (const std::string why = test_support::open_test_window(window_, kWidth, kHeight);
        !why.empty())
      GTEST_SKIP() << why;
    GlRendererOptions ro;
    ro.content_root = std::string(QF_SOURCE_DIR) + "/content";
    renderer_ = create_gl_renderer(ro);
    ASSERT_NE(renderer_, nullptr);
    box_ = renderer_->mesh("PodiumStep");
  }
  // The renderer goes before the window it draws to is closed. After a skipped set-up renderer_ is
  // still null, and the reset does nothing.
  void TearDown() override {
    renderer_.reset();
    window_.close();
  }

  // Fog is pushed out to 500 and beyond, far behind the blocks drawn here, so the colours read
  // back are not mixed with it. Tests that want fog set their own range on the copy they get.
  CameraView camera() const {
    CameraView cam = test_support::test_camera(window_);
    cam.fog_start = 500.0f;
    cam.fog_end = 600.0f;
    return cam;
  }
  // A podium step shrunk to a 1 x 1 x 1 block whose centre sits at `at`.
  static glm::mat4 block(glm::vec3 at) {
    // The rightmost matrix acts first: it lowers the mesh by 0.3 in its own units, bringing its
    // middle to the origin, so that the scaling keeps the middle there and the last move puts it
    // at `at`. A further scale multiplied on the right of the result acts before that shift, about
    // the mesh's own origin.
    return glm::translate(glm::mat4(1.0f), at) * glm::scale(glm::mat4(1.0f), {0.1f, 1.6f, 0.33f}) *
           glm::translate(glm::mat4(1.0f), {0, -0.3f, 0});
  }
  // Reads the colour at a fraction of the picture, with 0 the first column or row and 1 the last,
  // rounding down. At 90 x 160, 0.5 and 0.5 give x = 44 and y = 79. Row 0 is the top. Nothing is
  // clamped, so both fractions must stay within 0 to 1.
  glm::u8vec3 pixel(const std::vector<std::uint8_t>& rgba, glm::ivec2 size, float fx,
                    float fy) const {
    const int x = static_cast<int>(fx * static_cast<float>(size.x - 1));
    const int y = static_cast<int>(fy * static_cast<float>(size.y - 1));
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size.x) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // Fills `size` as well as returning the pixels, four bytes each. The checks are EXPECT because
  // googletest's ASSERT can only be used in a function that returns void.
  std::vector<std::uint8_t> grab(glm::ivec2& size) {
    std::vector<std::uint8_t> rgba;
    EXPECT_TRUE(renderer_->read_pixels(rgba, size));
    EXPECT_EQ(rgba.size(), static_cast<std::size_t>(size.x * size.y * 4));
    return rgba;
  }

  // Members are destroyed in reverse order, so with the window declared first the renderer still
  // goes before it.
  SdlWindow window_;
  std::unique_ptr<Renderer> renderer_;
  MeshId box_ = 0;
};

TEST_F(GlRendererTest, PlusXIsOnTheRightSkyAboveGroundBelow) {
  Renderer& r = *renderer_;
  r.begin_frame(camera());
  // With no lighting the tint can be checked directly: 0.9 of 255 is about 230, above the limit of
  // 200, and 0.05 is about 13, below 60.
  r.draw_mesh(box_, block({1.5f, 1, 0}), {0.9f, 0.05f, 0.05f, 1}, kDrawUnlit);
  r.end_frame();
  glm::ivec2 size;
  const std::vector<std::uint8_t> px = grab(size);
  ASSERT_EQ(size, glm::ivec2(kWidth, kHeight));
  // The block's centre projects to the right of the middle, at the middle's height.
  const glm::u8vec3 right =
      pixel(px, size, 0.5f + 1.5f / 10.0f / (2.0f * 0.4663f * 90.0f / 160.0f), 0.5f);
  // The mirror image of the point above. An offset of 1.5 at a depth of 10 is 0.15, and divided by
  // the view's width at unit depth, 2 x 0.4663 x 90 / 160 = 0.525, it gives 0.286 of the picture.
  // The two points are at 0.786 and 0.214, or columns 69 and 19.
  const glm::u8vec3 left =
      pixel(px, size, 0.5f - 1.5f / 10.0f / (2.0f * 0.4663f * 90.0f / 160.0f), 0.5f);
  EXPECT_GT(right.r, 200);
  EXPECT_LT(right.g, 60);
  EXPECT_GT(left.g, 120) << "the left is sky or ground, not the block";
  const glm::u8vec3 top = pixel(px, size, 0.5f, 0.02f), bottom = pixel(px, size, 0.5f, 0.98f);
  EXPECT_GT(top.b, top.r) << "blue sky above";
  EXPECT_GT(bottom.g, bottom.b) << "green ground below";
}

TEST_F(GlRendererTest, TheSkyMeshMakesThePictureThePerPixelSkyMakes) {
  // A black sun adds nothing, so that the two ways differ only in where the colours are worked
  // out: behind the camera it leaves the sky to the mesh, ahead it needs the per-pixel shader.
  Renderer& r = *renderer_;
  auto picture = [&](glm::vec3 sun) {
    CameraView cam = camera();
    cam.look_at({0, 3, -10}, {0, 1, 0}, 50.0f, 0.3f, 200.0f);
    cam.fog_start = 10.0f;
    cam.fog_end = 60.0f;
    cam.lighting.sun_color = glm::vec3(0.0f);
    cam.lighting.sun_direction = sun;
    // Makes sure that the two pictures really take different ways; otherwise the comparison could
    // pass by setting one way against itself.
    EXPECT_EQ(sun_may_show(cam), sun.z < 0.0f);
    r.begin_frame(cam);
    r.end_frame();
    glm::ivec2 size;
    return grab(size);
  };
  const std::vector<std::uint8_t> mesh = picture({0, -1, 0.5f});
  const std::vector<std::uint8_t> pixels = picture({0, -0.2f, -1});
  ASSERT_EQ(mesh.size(), pixels.size());
  int worst = 0;
  for (std::size_t i = 0; i < mesh.size(); ++i)
    worst = std::max(worst, std::abs(static_cast<int>(mesh[i]) - static_cast<int>(pixels[i])));
  // The worst single byte counts, not an average, so one bad patch of sky cannot hide among good
  // pixels. The 3 steps leave room for rounding between the two ways.
  EXPECT_LE(worst, 3);
}

TEST_F(GlRendererTest, InstancedAndSeparateDrawsMakeTheSamePicture) {
  Renderer& r = *renderer_;
  // Forty blocks in 8 columns, 5 rows and 3 depths, each with its own place and shade, so an
  // instance given another's matrix or colour would show. Red runs from 0.2 to 0.98 and so is
  // never cut off at 1.
  auto frame = [&](bool instancing) {
    r.set_instancing(instancing);
    r.begin_frame(camera());
    for (int i = 0; i < 40; ++i)
      r.draw_mesh(box_,
                  block({static_cast<float>(i % 8) - 3.5f, static_cast<float>(i / 8) * 0.9f,
                         static_cast<float>(i % 3)}),
                  {0.2f + 0.02f * static_cast<float>(i), 0.5f, 0.8f, 1.0f});
    r.end_frame();
    glm::ivec2 size;
    return grab(size);
  };
  const std::vector<std::uint8_t> a = frame(true);
  // Taken before the second frame, because the stats tell of the latest frame only.
  const int instanced_calls = r.stats().draw_calls;
  const std::vector<std::uint8_t> b = frame(false);
  // The first 1 is the call that the frame makes by itself; the forty blocks add one call when
  // instanced and forty when not.
  EXPECT_EQ(instanced_calls, 1 + 1);
  EXPECT_EQ(r.stats().draw_calls, 1 + 40);
  ASSERT_EQ(a.size(), b.size());
  int differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ += std::abs(int(a[i]) - int(b[i])) > 2;
  EXPECT_EQ(differ, 0);
}

TEST_F(GlRendererTest, SeeThroughPanelsBlendOverWhatIsBehind) {
  Renderer& r = *renderer_;
  r.begin_frame(camera());
  r.draw_mesh(box_, block({0, 1, 2}), {0.9f, 0.05f, 0.05f, 1}, kDrawUnlit);
  // An even mix of the two tints has red and blue both at 0.475, about 121 of 255. An opaque panel
  // would leave red near 13, and a missing one would leave blue near 13, so the two limits of 70
  // catch either.
  r.draw_mesh(box_, block({0, 1, 0}) * glm::scale(glm::mat4(1.0f), {1, 1, 0.1f}),
              {0.05f, 0.05f, 0.9f, 0.5f}, kDrawUnlit);
  r.end_frame();
  glm::ivec2 size;
  const glm::u8vec3 c = pixel(grab(size), size, 0.5f, 0.5f);
  EXPECT_GT(c.r, 70);
  EXPECT_GT(c.b, 70);
}

// A white model over a white ground keeps its shape by its darkened edges: an outlined model's
// faces that turn edge-on to the eye go dark by the camera's outline, nothing gets lighter, and a
// camera without an outline leaves the outlined model as it draws a plain one.
TEST_F(GlRendererTest, OutlinedModelsDarkenTheirEdgeOnFacesAsTheCameraSays) {
  Renderer& r = *renderer_;
  auto frame = [&](unsigned flags, float outline) {
    CameraView cam = camera();
    // The block is stretched to 4 wide, so its side face lies at x = 2. From x = 2.5 the camera
    // looks along that face almost edge-on, which is the slant the outline darkens.
    cam.look_at({2.5f, 3, -6}, {0, 1, 0}, 50.0f, 0.3f, 200.0f);
    cam.outline = outline;
    r.begin_frame(cam);
    r.draw_mesh(box_, block({0, 1, 0}) * glm::scale(glm::mat4(1.0f), {4, 1.5f, 4}), glm::vec4(1.0f),
                flags);
    r.end_frame();
    glm::ivec2 size;
    return grab(size);
  };
  const std::vector<std::uint8_t> plain = frame(kDrawDefault, 0.6f);
  const std::vector<std::uint8_t> unshaded = frame(kDrawOutlined, 0.0f);
  const std::vector<std::uint8_t> outlined = frame(kDrawOutlined, 0.6f);
  ASSERT_EQ(plain.size(), outlined.size());
  // The plain picture was drawn with the camera's outline at 0.6, so equality also shows that a
  // model without the flag ignores that setting.
  EXPECT_EQ(plain, unshaded) << "no outline on the camera: the flag changes nothing";
  long darker = 0, lighter = 0;
  for (std::size_t i = 0; i + 3 < plain.size(); i += 4) {
    const int a = plain[i] + plain[i + 1] + plain[i + 2];
    const int b = outlined[i] + outlined[i + 1] + outlined[i + 2];
    // Works on the sum of three channels, 0 to 765. Darkening must pass 30 to count, while a gain
    // of 4 already counts as lighter, so the test is far stricter about light than about dark.
    darker += b < a - 30 ? 1 : 0;
    lighter += b > a + 3 ? 1 : 0;
  }
  EXPECT_EQ(lighter, 0);
  EXPECT_GT(darker, 200) << "the block's side seen at a slant goes dark";
}

TEST_F(GlRendererTest, DrawsTheDivideSignAndCountsCallsAsTheNullRendererDoes) {
  // The two bytes are the UTF-8 form of one character, so they should measure as one glyph.
  EXPECT_GT(renderer_->measure_text("\xC3\xB7", 1.0f), 0.1f);
  EXPECT_NE(renderer_->measure_text("\xC3\xB7", 1.0f), renderer_->measure_text("?", 1.0f))
      << "the font has its own glyph for the divide sign";
  NullRenderer null(std::string(QF_SOURCE_DIR) + "/content");
  // Mesh ids belong to the renderer that gave them, so each renderer is asked for its own.
  const MeshId gate_gl = renderer_->mesh("GateDivide"), gate_null = null.mesh("GateDivide");
  const MeshId box_null = null.mesh("PodiumStep");
  std::vector<ParticleQuad> sparks(20);
  for (std::size_t i = 0; i < sparks.size(); ++i)
    sparks[i].position = {0.1f * static_cast<float>(i), 2, 0};
  // One scene for both renderers, with the 3D label optional so that its pixels can be told apart.
  // The label's literal is split in two because a hex escape takes in every hex digit after it,
  // and the 3 would become part of the escape.
  auto draw = [&](Renderer& r, MeshId gate, MeshId box, bool text) {
    r.begin_frame(camera());
    r.draw_mesh(gate, glm::translate(glm::mat4(1.0f), {0, 0, 1}), glm::vec4(1.0f), kDrawShadow);
    r.draw_mesh(box, block({2, 1, 0}));
    if (text)
      r.draw_text_3d(
          "\xC3\xB7"
          "3",
          glm::translate(glm::mat4(1.0f), {0, 1.5f, 0}), glm::vec4(1.0f), 1.2f);
    r.draw_particles(sparks);
    UiRect rect;
    rect.position = {540, 300};
    rect.size = {400, 120};
    rect.corner_radius = 60;
    r.draw_ui_rect(rect);
    TextStyle style;
    style.height = 60;
    r.draw_ui_text("X1.0", {540, 300}, style);
    r.end_frame();
  };
  draw(*renderer_, gate_gl, box_, false);
  glm::ivec2 size;
  const std::vector<std::uint8_t> without = grab(size);
  // The frame with the label comes second, so that the stats checked below belong to the same
  // scene that the null renderer draws.
  draw(*renderer_, gate_gl, box_, true);
  const std::vector<std::uint8_t> with = grab(size);
  draw(null, gate_null, box_null, true);
  EXPECT_EQ(renderer_->stats().draw_calls, null.stats().draw_calls);
  // Two glyphs from the 3D label, the divide sign and the 3, and four from "X1.0". Glyphs are
  // counted by character, since the divide sign alone is two bytes.
  EXPECT_EQ(renderer_->stats().glyphs, 2 + 4);
  // Only the gate is drawn with kDrawShadow.
  EXPECT_EQ(renderer_->stats().shadows, 1);
  int changed = 0;
  for (std::size_t i = 0; i < with.size(); i += 4)
    changed += std::abs(int(with[i]) - int(without[i])) > 30;
  EXPECT_GT(changed, 20) << "the label shows";
}

TEST_F(GlRendererTest, ScreenshotIsAPngOfTheDrawableSize) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "qf_gl_renderer_test_shot.png").string();
  // Has to come before the first begin_frame, as it checks a renderer with no picture to save.
  EXPECT_FALSE(renderer_->save_screenshot(path)) << "nothing drawn yet";
  renderer_->begin_frame(camera());
  renderer_->end_frame();
  ASSERT_TRUE(renderer_->save_screenshot(path));
  std::ifstream in(path, std::ios::binary);
  // A PNG opens with an 8-byte signature, then the header chunk's length and type, 4 bytes each,
  // which puts the width at byte 16 and the height at byte 20. 24 bytes reach just past the
  // height, and a shorter file makes the stream fail.
  std::vector<unsigned char> head(24);
  in.read(reinterpret_cast<char*>(head.data()), 24);
  ASSERT_TRUE(in);
  EXPECT_EQ(std::string(head.begin() + 1, head.begin() + 4), "PNG");
  // PNG numbers have their highest byte first: a width of 90 is stored as 0, 0, 0, 90.
  auto be32 = [&](int at) {
    return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
  };
  EXPECT_EQ(be32(16), kWidth);
  EXPECT_EQ(be32(20), kHeight);
  std::filesystem::remove(path);
  EXPECT_FALSE(renderer_->save_screenshot("/nonexistent/dir/shot.png"));
}

TEST_F(GlRendererTest, PicturesLoadAndABadOneIsRefused) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "qf_gl_renderer_test_pic.png").string();
  renderer_->begin_frame(camera());
  renderer_->end_frame();
  // The renderer's own screenshot serves as the good picture, so the test needs no stored image
  // and knows the size to expect.
  ASSERT_TRUE(renderer_->save_screenshot(path));
  const TextureId id = renderer_->load_texture(path);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(renderer_->texture_size(id), glm::ivec2(kWidth, kHeight));
  EXPECT_EQ(renderer_->load_texture(path), id);
  std::ofstream(path, std::ios::trunc) << "not a picture";
  // A path not loaded before, so that the answer cannot come from the picture already held under
  // the first one.
  const std::string bad = path + ".bad.png";
  std::ofstream(bad) << "not a picture";
  EXPECT_EQ(renderer_->load_texture(bad), 0u);
  std::filesystem::remove(path);
  std::filesystem::remove(bad);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(GlRendererTest, ModelPicturesShowInTheUiAndPlainRectsIgnoreTheRunsPicture) {
  Renderer& r = *renderer_;
  const TextureId pic = r.render_picture(r.mesh("RedArrow"), {32, 32}, {40, 90, 30});
  ASSERT_NE(pic, 0u);
  EXPECT_EQ(r.texture_size(pic), glm::ivec2(64, 64)) << "drawn at twice the size asked";
  // Id 0 stands for no picture: it is the answer both for mesh 0 and for a size with a zero side.
  EXPECT_EQ(r.render_picture(0, {32, 32}, {}), 0u);
  EXPECT_EQ(r.render_picture(box_, {0, 32}, {}), 0u);

  r.begin_frame(camera());
  const glm::vec2 canvas = r.ui_canvas_size();
  UiRect shot;
  // The position is the rect's centre and y grows upwards, so a half-height rect at 0.75 fills the
  // top half, while the one at 0.25 fills the bottom.
  shot.position = {canvas.x * 0.5f, canvas.y * 0.75f};
  shot.size = {canvas.x, canvas.y * 0.5f};
  shot.texture = pic;
  r.draw_ui_rect(shot);
  UiRect plain;  // the same draw as the picture, but must stay a flat green
  plain.position = {canvas.x * 0.5f, canvas.y * 0.25f};
  plain.size = {canvas.x, canvas.y * 0.5f};
  plain.color = {0.0f, 1.0f, 0.0f, 1.0f};
  r.draw_ui_rect(plain);
  r.end_frame();
  // Both rects go out in a single call beside the frame's own, so the plain one is drawn in the
  // same batch as the picture. This is what makes its flat green worth checking.
  EXPECT_EQ(r.stats().draw_calls, 1 + 1);
  glm::ivec2 size;
  const std::vector<std::uint8_t> px = grab(size);
  int red = 0, not_green = 0;
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) {
      const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size.x) +
                                   static_cast<std::size_t>(x)) *
                                  4];
      // Two rows on each side of the seam are left out, where the rects meet. With 160 rows the
      // picture is looked for in rows 0 to 77 and the green in rows 83 to 159.
      if (y < size.y / 2 - 2 && p[0] > 150 && p[1] < 90 && p[2] < 90) ++red;
      if (y > size.y / 2 + 2 && !(p[0] < 10 && p[1] > 245 && p[2] < 10)) ++not_green;
    }
  }
  EXPECT_GT(red, 20) << "the red arrow shows in the picture";
  EXPECT_EQ(not_green, 0);
}

}  // namespace
}  // namespace engine

#include "platform/render/image_file.h"

namespace engine {
namespace {

// The skin pictures tool keeps what render_picture drew: the size asked for, the model opaque in
// the middle, the background see-through.
TEST_F(GlRendererTest, APictureIsWrittenAtItsSizeWithAClearBackground) {
  Renderer& r = *renderer_;
  const TextureId pic = r.render_picture(r.mesh("PodiumStep"), {32, 32}, {30, 30, 0});
  ASSERT_NE(pic, 0u);
  const std::string path =
      (std::filesystem::temp_directory_path() / "qf_gl_picture_test.png").string();
  ASSERT_TRUE(r.save_picture(pic, path));
  ImagePixels img;
  std::string error;
  ASSERT_TRUE(read_image_file(path, img, error)) << error;
  // The texture is drawn at twice the size asked, so the saved file has to be brought back down to
  // 32 x 32.
  EXPECT_EQ(img.size, glm::ivec2(32, 32));
  // Alpha is read at a corner, which the model leaves empty, and at the middle, which it covers,
  // so a background filled in or a model left out would fail one of the two.
  EXPECT_EQ(img.at(0, 0).a, 0) << "corner";
  EXPECT_GT(img.at(16, 16).a, 200) << "middle";
  EXPECT_FALSE(r.save_picture(0, path)) << "no such picture";
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace engine
