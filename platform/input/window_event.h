#pragma once
// What a window reports, boiled down to what the game uses (quit, resize, Esc, pointer). The
// desktop window and the browser page both speak it.
#include <glm/glm.hpp>

namespace engine {

struct WindowEvent {
  enum Type {
    Quit,     // the window was closed (or the system asked the program to end)
    Resized,  // new drawable size in `size` (pixels)
    KeyEscape,
    KeyFullscreen,  // F11
    PointerDown,    // the mouse's left button or the first finger; `position` in pixels
    PointerMove,
    PointerUp,
    Paused,  // minimised or sent to the background
    Resumed,
  };
  Type type = Quit;
  /// Drawable pixels, origin top-left.
  glm::vec2 position{0.0f};
  glm::ivec2 size{0};
};

}  // namespace engine
