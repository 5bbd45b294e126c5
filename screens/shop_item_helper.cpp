/*
 * Sets up one shop tile and shows whether its skin is owned, ready to unlock or still out of
 * reach. init_self stores the tile's identity, update_self reads the lock state from the record,
 * and a tap passes the index to the shop.
 */
#include "screens/shop_item_helper.h"

#include "data/holder.h"
#include "platform/ui/ui.h"
#include "screens/game_ui_controller.h"
#include "screens/shop_layer_helper.h"

namespace KestrelQuiverfall {

void ShopItemHelper::init_self(std::int32_t new_index, const std::string& new_type,
                               ShopLayerHelper* new_papa) {
  index = new_index;
  type = new_type;
  papa.reset(new_papa);
  // The picture takes the silhouette's place and size; the engine's sprites are centred.
  if (engine::UiImage* image = silhouette.get())
    image->sprite = "Quiverfall/Image/Arrow/" + std::to_string(index);
  // Other types get their picture but no lock state; index 3 loads "Quiverfall/Image/Arrow/3"
  // either way.
  if (type != "skin") return;
  update_self();
}

void ShopItemHelper::update_self() {
  const PlayerData* d = Holder::record();
  if (!d) return;
  // An owned skin needs no count or lock picture, so the method ends here.
  if (d->skin_is_unlock(index)) {
    if (locked_tips) locked_tips->set_active(false);
    if (choice_tips) choice_tips->set_active(true);
    return;
  }
  if (locked_tips) locked_tips->set_active(true);
  if (choice_tips) choice_tips->set_active(false);
  if (need) need->text = std::to_string(d->skin_unlock_need(index));
  if (locked_tips)
    if (auto* lock = locked_tips->get_component<engine::UiImage>())
      lock->sprite = locked_tips_fram[d->skin_can_unlock(index) ? 0 : 1];
}

void ShopItemHelper::on_click_me() {
  if (GameUIController* ui = GameUIController::instance) ui->play_sound("click");
  if (ShopLayerHelper* shop = papa.get()) shop->on_click_item(index);
}

}  // namespace KestrelQuiverfall
