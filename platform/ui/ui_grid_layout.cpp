/*
 * Centres a grid of children on the object's origin by writing their local x and y. One pass
 * counts the children that take a cell, a second places them, and both must skip the same children
 * or the grid shifts off centre.
 */
#include "platform/ui/ui_grid_layout.h"

#include "platform/ui/ui_rect_transform.h"

namespace engine {

void UiGridLayout::apply() {
  if (!is_active_and_enabled() || columns < 1) return;
  int count = 0;
  for (Transform* child : transform().children())
    if (child->game_object().active_self() && child->game_object().get_component<UiRectTransform>())
      ++count;
  const int rows = (count + columns - 1) / columns;
  // A single short row is centred by its own length, but a short last row keeps the full columns.
  // Seven children in 3 columns at step 100 give 3 rows: the first sits at (-100, 100), the
  // seventh at (-100, -100).
  const int cols = count < columns ? count : columns;
  int i = 0;
  for (Transform* child : transform().children()) {
    if (!child->game_object().active_self() ||
        !child->game_object().get_component<UiRectTransform>())
      continue;
    const int row = i / columns, col = i % columns;
    glm::vec3 local = child->local_position();
    local.x = (static_cast<float>(col) - 0.5f * static_cast<float>(cols - 1)) * step.x;
    local.y = (0.5f * static_cast<float>(rows - 1) - static_cast<float>(row)) * step.y;
    child->set_local_position(local);
    ++i;
  }
}

}  // namespace engine
