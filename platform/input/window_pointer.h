#pragma once
// Feeds a window's pointer events into the engine's pointer, so that a window and a script
// drive the game through the same PointerInput.
#include "platform/input/pointer_input.h"
#include "platform/input/window_event.h"

namespace engine {

/// True when the event was a pointer or resize event and went into `pointer`.
inline bool route_pointer_event(const WindowEvent& e, ScriptedPointer& pointer) {
  switch (e.type) {
    case WindowEvent::PointerDown:
      pointer.down(e.position.x, e.position.y);
      return true;
    case WindowEvent::PointerMove:
      pointer.move(e.position.x, e.position.y);
      return true;
    case WindowEvent::PointerUp:
      pointer.move(e.position.x, e.position.y);
      pointer.up();
      return true;
    case WindowEvent::Resized:
      pointer.resize(e.size.x, e.size.y);
      return true;
    default:
      return false;
  }
}

}  // namespace engine
