#include "platform/render/warm_up.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh.h"

namespace engine {

void draw_warm_up_frame(Renderer& renderer, glm::ivec2 viewport) {
  CameraView camera;
  camera.viewport = viewport;
  camera.look_at({0.0f, 1.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, 50.0f, 0.3f, 200.0f);
  // Each speck is far smaller than a pixel, inside the view so that nothing culls it: the
  // driver sets up every draw, yet hardly a pixel changes.
  const glm::mat4 speck = glm::scale(glm::mat4(1.0f), glm::vec3(1e-3f));
  const MeshId cube = renderer.add_mesh(fallback_cube_mesh());
  const ParticleQuad spark{{0.0f, 0.0f, 0.0f}, 1e-3f, glm::vec4(1.0f)};
  renderer.begin_frame(camera);
  renderer.draw_mesh(cube, speck, glm::vec4(1.0f), kDrawShadow);
  renderer.draw_mesh(cube, speck, glm::vec4(1.0f, 1.0f, 1.0f, 0.5f));
  renderer.draw_shadow(glm::vec3(0.0f), 1e-3f);
  // Every letter, digit and sign the labels may use: the glyph atlas draws each one the first
  // time it is asked for.
  static constexpr const char* kPrintable =
      "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
      "abcdefghijklmnopqrstuvwxyz{|}~";
  renderer.draw_text_3d(kPrintable, speck, glm::vec4(1.0f), 1e-3f);
  renderer.draw_particles({&spark, 1});
  // The interface: a plain and a rounded rect, a label, one cut by a clip, and every picture
  // loaded so far, each sampled as it will be (the driver compiles for a texture's filtering).
  UiRect rect;
  rect.position = glm::vec2(1.0f);
  rect.size = glm::vec2(1e-3f);
  renderer.draw_ui_rect(rect);
  rect.corner_radius = 1e-4f;
  renderer.draw_ui_rect(rect);
  rect.corner_radius = 0.0f;
  TextStyle label;
  label.height = 1e-3f;
  renderer.draw_ui_text("0", rect.position, label);
  renderer.set_ui_clip({0.0f, 0.0f, 2.0f, 2.0f});
  renderer.draw_ui_rect(rect);
  renderer.clear_ui_clip();
  for (int picture = 1; picture <= renderer.texture_count(); ++picture) {
    rect.texture = static_cast<TextureId>(picture);
    renderer.draw_ui_rect(rect);
  }
  renderer.end_frame();
  renderer.release_mesh(cube);
}

}  // namespace engine
