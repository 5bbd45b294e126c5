/*
 * Fires the click event only while the button is interactable and active.
 */
#include "platform/ui/ui_button.h"

namespace engine {

void UiButton::click() {
  if (!interactable || !is_active_and_enabled()) return;
  on_click.invoke(game_object());
}

}  // namespace engine
