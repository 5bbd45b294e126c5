#include "platform/ui/ui_layout.h"

#include <algorithm>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/world.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_horizontal_layout.h"

namespace engine {

std::vector<Canvas*> ui_canvases_top_first(const Engine& engine) {
  std::vector<Canvas*> all;
  for (Canvas* c : const_cast<Engine&>(engine).world().find_all<Canvas>())
    if (c->enabled()) all.push_back(c);
  std::vector<std::pair<Canvas*, size_t>> ordered;
  for (size_t i = 0; i < all.size(); ++i) ordered.emplace_back(all[i], i);
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    if (a.first->sorting_layer != b.first->sorting_layer)
      return a.first->sorting_layer > b.first->sorting_layer;
    if (a.first->sorting_order != b.first->sorting_order)
      return a.first->sorting_order > b.first->sorting_order;
    return a.second > b.second;  // created later draws later, so it is on top
  });
  std::vector<Canvas*> out;
  for (auto& [c, i] : ordered) out.push_back(c);
  return out;
}

void ui_layout(Engine& engine, int screen_width, int screen_height) {
  for (Canvas* c : ui_canvases_top_first(engine)) c->set_screen(screen_width, screen_height);
  for (UiHorizontalLayout* l : engine.world().find_all<UiHorizontalLayout>()) l->apply();
}

}  // namespace engine
