/*
 * Passes a tap on a page dot, with the dot's page index, to the shop layer that owns the pages.
 */
#include "screens/shop_page_count_item_helper.h"

#include "screens/game_ui_controller.h"
#include "screens/shop_layer_helper.h"

namespace KestrelQuiverfall {

void ShopPageCountItemHelper::init_self(std::int32_t new_index, ShopLayerHelper* new_papa) {
  index = new_index;
  papa.reset(new_papa);
}

void ShopPageCountItemHelper::on_click_me() {
  if (GameUIController* ui = GameUIController::instance) ui->play_sound("click");
  // Without a layer the tap only makes its sound.
  if (ShopLayerHelper* shop = papa.get()) shop->on_click_arrow_page_count(index);
}

}  // namespace KestrelQuiverfall
