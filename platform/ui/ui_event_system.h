#pragma once
// Turns the primary pointer into presses, clicks and drags on the interface.
#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_scroll_view.h"

namespace engine {

/// Feeds the primary pointer to buttons and scroll views once a frame (an engine service,
/// added by the first canvas).
class UiEventSystem : public Engine::ServiceBase {
 public:
  explicit UiEventSystem(Engine& engine) : engine_(engine) {}
  void poll() override;
  /// The button being held, if any.
  UiButton* pressed_button() const { return pressed_.get(); }

 private:
  Engine& engine_;
  Ref<UiButton> pressed_;
  Ref<UiScrollView> scroll_;
  Ref<Canvas> canvas_;
  glm::vec2 press_point_{0.0f};
  glm::vec2 last_point_{0.0f};
  bool over_ = false;
};

}  // namespace engine
