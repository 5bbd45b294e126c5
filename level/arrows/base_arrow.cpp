#include "level/arrows/base_arrow.h"

#include "level/game_pool_controller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace KestrelQuiverfall {

void BaseArrow::give_back_to_pool() {
  transform().set_parent(nullptr, true);
  GamePoolController* front = GamePoolController::Instance();
  const engine::PooledItem* tag = get_component<engine::PooledItem>();
  if (front && tag && tag->pool == front->pool_name) {
    engine().pools().give_back(front->pool_name, transform());
    return;
  }
  // Nobody can take it back: an arrow left at the root would stand in the scene for good.
  engine::log_warning("pool: arrow '" + game_object().name() +
                      "' belongs to no arrow pool; destroyed instead");
  world().destroy(game_object());
}

}  // namespace KestrelQuiverfall
