/*
 * Snaps a horizontal scroll view to pages. start computes the normalised page positions, a
 * finished drag picks the nearest one as the target, and update glides there until stopMove is set
 * again. isDrag keeps the glide from pulling against the finger, and a page change is announced
 * through SetPageIndex, before the glide begins.
 */
#include "screens/page_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace KestrelQuiverfall {

void PageView::awake() {
  rect = get_component<engine::UiScrollView>();
  if (engine::UiScrollView* view = rect.get()) {
    // The listeners hold a Ref and test it, so a drag that ends after this component is gone does
    // nothing.
    const engine::Ref<PageView> self(this);
    view->on_begin_drag.add([self] {
      if (self) self->OnBeginDrag();
    });
    view->on_end_drag.add([self] {
      if (self) self->OnEndDrag();
    });
  }
}

void PageView::start() {
  posList.clear();
  engine::UiScrollView* view = rect.get();
  engine::UiRectTransform* content = view ? view->content.get() : nullptr;
  const auto* own = get_component<engine::UiRectTransform>();
  posList.push_back(0.0f);
  if (content && own) {
    const int pages = content->transform().child_count();
    const float W = content->rect_size().x;
    const float w = own->rect_size().x;
    // Only the inner pages are computed, as both ends are fixed at 0 and 1. Four pages of width
    // 100 in content of 400 give 0, 100/300, 200/300 and 1.
    for (int i = 1; i < pages - 1; ++i) {
      // Content not yet sized to its pages: space them evenly instead of dividing by nothing.
      posList.push_back(W - w > 0.0f ? w * static_cast<float>(i) / (W - w)
                                     : static_cast<float>(i) / static_cast<float>(pages - 1));
    }
  }
  posList.push_back(1.0f);
}

void PageView::update() {
  if (isDrag || stopMove) return;
  engine::UiScrollView* view = rect.get();
  if (!view) return;
  startTime += static_cast<float>(engine().time().delta);
  const float t = startTime * smooting;
  const float from = view->horizontal_normalized_position();
  // The step starts from the current position, not from where the drag ended, so the glide eases.
  // At smooting 4, t reaches 1 after 0.25 seconds, and that last step covers whatever distance is
  // left.
  view->set_horizontal_normalized_position(from + (targethorizontal - from) * std::min(t, 1.0f));
  if (t >= 1.0f) stopMove = true;
}

void PageView::OnBeginDrag() {
  isDrag = true;
  if (engine::UiScrollView* view = rect.get())
    startDragHorizontal = view->horizontal_normalized_position();
}

void PageView::OnEndDrag() {
  engine::UiScrollView* view = rect.get();
  if (!view || posList.empty()) {
    isDrag = false;
    return;
  }
  const float p = view->horizontal_normalized_position();
  // With sensitivity 0.5, a drag from 0 to 0.15 counts as 0.225, which is nearer to a page at
  // 0.333 than to 0; at sensitivity 0 it would fall back to 0. On a tie the lower page wins, since
  // the comparison is strict.
  const float carried = std::clamp(p + (p - startDragHorizontal) * sensitivity, 0.0f, 1.0f);
  std::int32_t best = 0;
  for (std::size_t i = 1; i < posList.size(); ++i)
    if (std::fabs(posList[i] - carried) <
        std::fabs(posList[static_cast<std::size_t>(best)] - carried))
      best = static_cast<std::int32_t>(i);
  SetPageIndex(best);
  targethorizontal = posList[static_cast<std::size_t>(best)];
  isDrag = false;
  startTime = 0.0f;
  stopMove = false;
}

void PageView::pageTo(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= posList.size()) {
    engine::log_warning("页码不存在");
    return;
  }
  if (engine::UiScrollView* view = rect.get())
    view->set_horizontal_normalized_position(posList[static_cast<std::size_t>(index)]);
  SetPageIndex(index);
}

void PageView::SetPageIndex(std::int32_t index) {
  // The index starts at -1, so the first settled page is announced even when it is page 0.
  if (index == currentPageIndex) return;
  currentPageIndex = index;
  if (OnPageChanged) OnPageChanged(index);
}

}  // namespace KestrelQuiverfall
