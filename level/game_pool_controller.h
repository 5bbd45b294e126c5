#pragma once
// The game's front to the arrow pool: the pool's name and the item name of every pooled skin.
// Lives on a process-wide object that survives scene loads.
#include <array>
#include <string>

#include "level/game_pool_item_type.h"
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class GamePoolController : public engine::Component {
 public:
  static GamePoolController* instance;
  static GamePoolController* Instance() { return instance; }

  /// Pool item name of each skin, indexed by GamePoolItemType and the equipped skin index.
  std::array<std::string, kPooledSkinCount> pool_type = {
      "FishboneArrow",   "StickArrow",     "ElemenlArrow",  "RedArrow",
      "OrangeBlueArrow", "SpatulaArrow",   "BlackArrow",    "CentipedeArrow",
      "GreenArrow",      "MagicWandArrow", "BarbecueArrow", "BaguetteArrow"};
  std::string pool_name = "QuiverfallGamePool";

  /// One woken instance of item `name`, at the root; nullptr (logged) when the pool has none.
  engine::Transform* get_item(const std::string& name);
  /// The same by skin index; nullptr (logged) for an index outside 0..11.
  engine::Transform* get_item(int type);
  /// The item name of the equipped skin `choice`, falling back (logged) to the first skin
  /// when the index is outside the table, so a damaged record still shows arrows.
  const std::string& item_for_skin(int choice) const;

  void start() override;
  void on_destroy() override;
};

}  // namespace KestrelQuiverfall
