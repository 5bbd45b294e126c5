/*
 * Routes presses on one UiButton either to the start of a run or to the shop's arrows. awake()
 * subscribes the three handlers; on_main then picks the route and is_left the arrow. The shop
 * calls are compiled in only when QF_HAS_SHOP_LAYER is 1.
 */
#include "run/button_helper.h"

#include "platform/ui/ui.h"
#include "screens/game_ui_controller.h"
#if QF_HAS_SHOP_LAYER
#include "screens/shop_layer_helper.h"
#endif

namespace KestrelQuiverfall {

void ButtonHelper::awake() {
  engine::UiButton* button = get_component<engine::UiButton>();
  // Without a UiButton nothing is subscribed, so no pointer event reaches the handlers.
  if (!button) return;
  button->on_pointer_down.add([this] { on_pointer_down(); });
  button->on_pointer_exit.add([this] { on_pointer_exit(); });
  button->on_pointer_up.add([this] { on_pointer_up(); });
}

void ButtonHelper::on_pointer_down() {
  GameUIController* ui = GameUIController::instance;
  if (on_main) {
    // The run starts on the press, not on the release.
    if (ui) ui->on_click_start();
    return;
  }
  if (ui) ui->play_sound("click");
#if QF_HAS_SHOP_LAYER
  if (ShopLayerHelper* shop = papa.get()) is_left ? shop->on_left_down() : shop->on_right_down();
#endif
}

void ButtonHelper::on_pointer_exit() {
  // The start control has already acted on the press.
  if (on_main) return;
#if QF_HAS_SHOP_LAYER
  if (ShopLayerHelper* shop = papa.get()) is_left ? shop->on_left_out() : shop->on_right_out();
#endif
}

void ButtonHelper::on_pointer_up() {
  if (on_main) return;
#if QF_HAS_SHOP_LAYER
  if (ShopLayerHelper* shop = papa.get()) is_left ? shop->on_left_up() : shop->on_right_up();
#endif
}

}  // namespace KestrelQuiverfall
