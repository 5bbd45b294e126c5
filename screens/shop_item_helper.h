#pragma once
// One skin tile of the shop: the skin's picture, its lock (with the levels it asks for) or its
// owned mark; a tap browses the skin.
#include <array>
#include <cstdint>
#include <string>

#include "platform/core/game_object.h"

namespace engine {
class UiImage;
class UiText;
}  // namespace engine

namespace KestrelQuiverfall {

class ShopLayerHelper;

class ShopItemHelper : public engine::Component {
 public:
  std::int32_t index = 0;
  /// The kind of item; the shop always makes "skin" tiles.
  std::string type;
  engine::Ref<engine::UiImage> silhouette;
  engine::Ref<ShopLayerHelper> papa;
  /// Shown while the skin is owned.
  engine::Ref<engine::GameObject> choice_tips;
  /// Shown while the skin is locked; its image shows one of `locked_tips_fram`.
  engine::Ref<engine::GameObject> locked_tips;
  engine::Ref<engine::UiText> need;
  /// [0] the lock of a skin that can be unlocked now, [1] of one that cannot yet (sprite names).
  std::array<std::string, 2> locked_tips_fram;

  void init_self(std::int32_t index, const std::string& type, ShopLayerHelper* papa);
  /// The lock state again from the record (after a won level), without reloading the picture.
  void update_self();
  void on_click_me();
};

}  // namespace KestrelQuiverfall
