#pragma once
// One page dot under the shop's skin pages: a tap jumps to its page.
#include <cstdint>

#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class ShopLayerHelper;

class ShopPageCountItemHelper : public engine::Component {
 public:
  std::int32_t index = 0;
  engine::Ref<ShopLayerHelper> papa;

  void init_self(std::int32_t index, ShopLayerHelper* papa);
  void on_click_me();
};

}  // namespace KestrelQuiverfall
