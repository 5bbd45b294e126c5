/*
 * Counts quick taps on an unseen button and, at the end of a long enough burst, instantiates the
 * panel template under a canvas. awake() makes the image fully transparent and wires the click;
 * each tap then runs TouchDown(), which either restarts or extends the count.
 */
#include "services/about/touch_co.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace {
constexpr double kBurstGap = 0.5;  // seconds of game time
constexpr int kOpeningCount = 8;   // the ninth tap of a burst
}  // namespace

void TouchCo::awake() {
  mNum = 0;
  _laseTime = engine().time().time;
  if (auto* image = get_component<engine::UiImage>()) image->color = {0.0f, 0.0f, 0.0f, 0.0f};
  if (auto* button = get_component<engine::UiButton>()) {
    const engine::Ref<TouchCo> self(this);
    button->add_on_click([self] {
      if (self) self->TouchDown();
    });
  }
}

void TouchCo::TouchDown() {
  const double now = engine().time().time;
  if (now - _laseTime > kBurstGap)
    mNum = 0;
  else
    ++mNum;
  _laseTime = now;
  // Equality rather than >= makes a burst open one panel: taps 0.3 s apart give 0, 1 and so on up
  // to 8, and a tenth gives 9, which does nothing.
  if (mNum == kOpeningCount) open_panel();
}

void TouchCo::open_panel() {
  // The topmost canvas: highest sorting layer, then highest order, the first found on a tie.
  engine::Canvas* top = nullptr;
  for (engine::Canvas* c : world().find_all<engine::Canvas>()) {
    if (!c->enabled() || !c->game_object().active_in_hierarchy()) continue;
    if (!top || c->sorting_layer > top->sorting_layer ||
        (c->sorting_layer == top->sorting_layer && c->sorting_order > top->sorting_order))
      top = c;
  }
  if (!top) {
    engine::log_warning("about: no canvas to open the about panel on");
    return;
  }
  std::string error;
  if (!engine().templates().instantiate(_aboutPrefab, &top->transform(), &error))
    engine::log_error("about: cannot open the about panel: " + error);
}
