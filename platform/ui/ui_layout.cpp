/*
 * Orders the enabled canvases from top to bottom and brings their areas and rows up to date for a
 * screen size. Input and the report run the layout before they hit test or measure, since frames
 * are computed from the canvas area and the local positions it leaves behind.
 */
#include "platform/ui/ui_layout.h"

#include <algorithm>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/world.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_horizontal_layout.h"
#include "platform/ui/ui_safe_area.h"

namespace engine {

void ui_canvases_top_first(const Engine& engine, std::vector<Canvas*>& out) {
  out.clear();
  const_cast<Engine&>(engine).world().for_each<Canvas>([&](Canvas& c) {
    if (c.enabled()) out.push_back(&c);
  });
  // Latest first, then a stable insertion sort (a handful of canvases; no allocation): on equal
  // layer and order the one created later stays on top.
  std::reverse(out.begin(), out.end());
  // Strict on both keys, so equal canvases never swap. Created as A and B at order 0 and C at -1,
  // they reverse to C, B, A and sort to B, A, C.
  auto above = [](const Canvas* a, const Canvas* b) {
    if (a->sorting_layer != b->sorting_layer) return a->sorting_layer > b->sorting_layer;
    return a->sorting_order > b->sorting_order;
  };
  for (size_t i = 1; i < out.size(); ++i) {
    Canvas* c = out[i];
    size_t j = i;
    for (; j > 0 && above(c, out[j - 1]); --j) out[j] = out[j - 1];
    out[j] = c;
  }
}

std::vector<Canvas*> ui_canvases_top_first(const Engine& engine) {
  std::vector<Canvas*> out;
  ui_canvases_top_first(engine, out);
  return out;
}

void ui_layout(Engine& engine, int screen_width, int screen_height) {
  const UiInsets insets = ui_insets(engine);
  engine.world().for_each<Canvas>([&](Canvas& c) {
    if (c.enabled()) c.set_screen(screen_width, screen_height, insets);
  });
  // After the canvases, because a row reads its parent's frame, which starts from the canvas area.
  engine.world().for_each<UiHorizontalLayout>([](UiHorizontalLayout& l) { l.apply(); });
}

}  // namespace engine
