#include "platform/render/test_window.h"

#include <cstdlib>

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

}  // namespace engine::test_support
