#include "screens/button_helper.h"

#include "platform/ui/ui.h"
#include "screens/game_ui_controller.h"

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
  if (!ui) return;
  // The run starts on the press, not on the release.
  if (on_main)
    ui->on_click_start();
  else
    ui->play_sound("click");
}

void ButtonHelper::on_pointer_exit() {}

void ButtonHelper::on_pointer_up() {}

}  // namespace KestrelQuiverfall
