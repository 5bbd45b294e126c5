#pragma once
// A pressable element.
#include <functional>

#include "platform/core/game_object.h"
#include "platform/ui/ui_event.h"

namespace engine {

/// Reacts to the primary pointer over its object's rectangle (or any child image's).
/// A click is a press and a release on the same button with the pointer still over it.
class UiButton : public Component {
 public:
  bool interactable = true;
  UiEvent on_click;
  UiEvent on_pointer_down;
  UiEvent on_pointer_up;
  UiEvent on_pointer_exit;

  void add_on_click(std::function<void()> f) { on_click.add(std::move(f)); }
  /// What a tap does, for code that presses the button without a pointer (tests, autoplay).
  void click();
};

}  // namespace engine
