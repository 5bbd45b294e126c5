#include "platform/ui/ui_canvas.h"

#include <algorithm>
#include <memory>

#include "platform/core/engine.h"
#include "platform/ui/ui_event_system.h"

namespace engine {

float Canvas::scale_for(int screen_width, int screen_height) const {
  if (screen_width <= 0 || screen_height <= 0 || reference_size.x <= 0 || reference_size.y <= 0)
    return 1.0f;
  return std::min(static_cast<float>(screen_width) / reference_size.x,
                  static_cast<float>(screen_height) / reference_size.y);
}

glm::vec2 Canvas::size_for(int screen_width, int screen_height) const {
  if (screen_width <= 0 || screen_height <= 0) return reference_size;
  const float s = scale_for(screen_width, screen_height);
  return {static_cast<float>(screen_width) / s, static_cast<float>(screen_height) / s};
}

void Canvas::set_screen(int screen_width, int screen_height) {
  scale_ = scale_for(screen_width, screen_height);
  area_ = size_for(screen_width, screen_height);
}

void Canvas::awake() {
  area_ = reference_size;
  // The first canvas brings the event system; later ones share it.
  if (!engine().service<UiEventSystem>())
    engine().add_service(std::make_unique<UiEventSystem>(engine()));
}

}  // namespace engine
