/*
 * Takes a drawing test from opening a window to having its pixels in memory. A window that cannot
 * be opened gives a reason to skip, not a failure. Once it is open, each frame is drawn through
 * the same fixed camera, so pictures can be compared.
 */
#include "platform/render/test_window.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/render/keep_libraries_loaded.h"

namespace engine::test_support {

std::string open_test_window(SdlWindow& window, int width, int height) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
    return "no display";
  WindowOptions options;
  options.width = width;
  options.height = height;
  options.msaa_samples = 0;
  options.vsync = false;
  if (!window.open(options)) return "no window can be opened here";
  keep_libraries_loaded();
  return {};
}

CameraView test_camera(const SdlWindow& window) {
  CameraView cam;
  cam.viewport = window.drawable_size();
  cam.look_at({0, 1, -10}, {0, 1, 0}, 50.0f, 0.3f, 200.0f);
  return cam;
}

std::vector<std::uint8_t> draw_and_read(Renderer& renderer, const SdlWindow& window,
                                        const std::function<void()>& draw) {
  renderer.begin_frame(test_camera(window));
  draw();
  renderer.end_frame();
  std::vector<std::uint8_t> rgba;
  glm::ivec2 size;
  // EXPECT, since ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(renderer.read_pixels(rgba, size));
  return rgba;
}

}  // namespace engine::test_support
