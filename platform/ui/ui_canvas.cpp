#include "platform/ui/ui_canvas.h"

#include <algorithm>
#include <memory>

#include "platform/core/engine.h"
#include "platform/ui/ui_event_system.h"

namespace engine {

namespace {
// Insets that leave less than a tenth of the window are taken as none: a layout squeezed into a
// sliver would show nothing useful.
glm::vec2 safe_pixels(int screen_width, int screen_height, const UiInsets& insets) {
  const glm::vec2 screen(static_cast<float>(screen_width), static_cast<float>(screen_height));
  const glm::vec2 safe(screen.x - insets.left - insets.right,
                       screen.y - insets.top - insets.bottom);
  return safe.x >= screen.x * 0.1f && safe.y >= screen.y * 0.1f ? safe : screen;
}
bool insets_used(int screen_width, int screen_height, const UiInsets& insets) {
  return safe_pixels(screen_width, screen_height, insets) !=
         glm::vec2(static_cast<float>(screen_width), static_cast<float>(screen_height));
}
}  // namespace

float Canvas::scale_for(int screen_width, int screen_height, const UiInsets& insets) const {
  if (screen_width <= 0 || screen_height <= 0 || reference_size.x <= 0 || reference_size.y <= 0)
    return 1.0f;
  const glm::vec2 safe = safe_pixels(screen_width, screen_height, insets);
  return std::min(safe.x / reference_size.x, safe.y / reference_size.y);
}

glm::vec2 Canvas::size_for(int screen_width, int screen_height, const UiInsets& insets) const {
  if (screen_width <= 0 || screen_height <= 0) return reference_size;
  const float s = scale_for(screen_width, screen_height, insets);
  return {static_cast<float>(screen_width) / s, static_cast<float>(screen_height) / s};
}

void Canvas::set_screen(int screen_width, int screen_height, const UiInsets& insets) {
  scale_ = scale_for(screen_width, screen_height, insets);
  area_ = size_for(screen_width, screen_height, insets);
  UiInsets in = insets_used(screen_width, screen_height, insets) ? insets : UiInsets{};
  safe_.min = glm::vec2(in.left, in.bottom) / scale_;
  safe_.max = area_ - glm::vec2(in.right, in.top) / scale_;
  inset_ = safe_;
  // Wider than 3:4 (a desktop window, a tablet on its side): the layout keeps a portrait column.
  const float widest = std::max(reference_size.x, safe_.size().y * 0.75f);
  if (safe_.size().x > widest) {
    const float cut = (safe_.size().x - widest) * 0.5f;
    safe_.min.x += cut;
    safe_.max.x -= cut;
  }
}

void Canvas::awake() {
  area_ = reference_size;
  // The first canvas brings the event system; later ones share it.
  if (!engine().service<UiEventSystem>())
    engine().add_service(std::make_unique<UiEventSystem>(engine()));
}

}  // namespace engine
