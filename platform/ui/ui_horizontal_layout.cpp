/*
 * Places children in a row by solving the child-frame formula backwards: it picks where each pivot
 * should land in the parent's rect, then stores the distance from the anchor reference as local
 * position. A cursor moves right by each child's unscaled width plus the spacing.
 */
#include "platform/ui/ui_horizontal_layout.h"

#include "platform/ui/ui_frame.h"
#include "platform/ui/ui_rect_transform.h"

namespace engine {

void UiHorizontalLayout::apply() {
  if (!is_active_and_enabled()) return;
  UiFrame pf;
  if (!ui_frame_of(game_object(), pf, nullptr)) {
    // Not under a canvas yet: lay out in the rect's own size.
    const UiRectTransform* own = get_component<UiRectTransform>();
    pf.size = own ? own->size : glm::vec2(0.0f);
    pf.local_min = own ? -own->pivot * pf.size : glm::vec2(0.0f);
  }
  float x = pf.local_min.x + padding_left;
  for (Transform* child : transform().children()) {
    if (!child->game_object().active_self()) continue;
    UiRectTransform* r = child->game_object().get_component<UiRectTransform>();
    if (!r) continue;
    // The same size and reference as in ui_child_frame; the two must agree.
    const glm::vec2 amin = pf.local_min + r->anchor_min * pf.size;
    const glm::vec2 amax = pf.local_min + r->anchor_max * pf.size;
    const glm::vec2 csize = (amax - amin) + r->size;
    const glm::vec2 reference = amin + (amax - amin) * r->pivot;
    const float pivot_x = x + r->pivot.x * csize.x;
    const float pivot_y = pf.local_min.y + pf.size.y * 0.5f + (r->pivot.y - 0.5f) * csize.y;
    glm::vec3 local = child->local_position();
    // In a centred 400-wide parent with padding 10, a centred child 80 wide starts at -190, so its
    // pivot and local x are -150.
    local.x = pivot_x - reference.x;
    local.y = pivot_y - reference.y;
    child->set_local_position(local);
    x += csize.x + spacing;
  }
}

}  // namespace engine
