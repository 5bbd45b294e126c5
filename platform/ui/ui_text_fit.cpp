#include "platform/ui/ui_text_fit.h"

#include <algorithm>

#include "platform/render/renderer.h"

namespace engine {

float ui_text_height(const UiText& text, const UiBox& box, float scale_y,
                     const Renderer* renderer) {
  float height = text.size * scale_y;
  const glm::vec2 room = box.size();
  if (room.y > 0.0f) height = std::min(height, room.y);
  if (!renderer || height <= 0.0f || room.x <= 0.0f) return height;
  UiText::Fit& fit = text.fit;
  if (fit.width_per_height < 0.0f || fit.text != text.text) {
    // Widths grow in step with the height (in any units): one measure serves every size.
    constexpr float kProbe = 100.0f;
    fit.text = text.text;
    fit.width_per_height = renderer->measure_text(text.text, kProbe) / kProbe;
  }
  const float width = fit.width_per_height * height;
  if (width > room.x) height *= room.x / width;
  return height;
}

}  // namespace engine
