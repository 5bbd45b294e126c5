/*
 * Passes the press, exit and release of a UiButton on to the game screen or the shop layer. The
 * handlers run only once awake() has subscribed them.
 */
#include "screens/button_helper.h"

#include "platform/ui/ui.h"
#include "screens/game_ui_controller.h"
#include "screens/shop_layer_helper.h"

namespace KestrelQuiverfall {

void ButtonHelper::awake() {
  engine::UiButton* button = get_component<engine::UiButton>();
  if (!button) return;
  button->on_pointer_down.add([this] { on_pointer_down(); });
  button->on_pointer_exit.add([this] { on_pointer_exit(); });
  button->on_pointer_up.add([this] { on_pointer_up(); });
}

void ButtonHelper::on_pointer_down() {
  GameUIController* ui = GameUIController::instance;
  // The run starts on the press, not on the release.
  if (on_main) {
    if (ui) ui->on_click_start();
    // Leaving here keeps the start press free of the click sound and of any shop call.
    return;
  }
  if (ui) ui->play_sound("click");
  // With is_left false a press calls on_right_down(); with papa unset only the click is heard.
  if (ShopLayerHelper* shop = papa.get()) is_left ? shop->on_left_down() : shop->on_right_down();
}

void ButtonHelper::on_pointer_exit() {
  if (on_main) return;
  if (ShopLayerHelper* shop = papa.get()) is_left ? shop->on_left_out() : shop->on_right_out();
}

void ButtonHelper::on_pointer_up() {
  if (on_main) return;
  if (ShopLayerHelper* shop = papa.get()) is_left ? shop->on_left_up() : shop->on_right_up();
}

}  // namespace KestrelQuiverfall
