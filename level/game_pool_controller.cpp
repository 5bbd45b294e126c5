/*
 * Publishes one controller through a static pointer and turns skin indices into pool item names.
 * Both index lookups check the range before touching the array, but get_item refuses a bad index
 * while item_for_skin substitutes the first skin.
 */
#include "level/game_pool_controller.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/pool/pool.h"

namespace KestrelQuiverfall {

GamePoolController* GamePoolController::instance = nullptr;

void GamePoolController::start() {
  instance = this;
  world().dont_destroy_on_load(game_object());
}

void GamePoolController::on_destroy() {
  // If a later controller has taken over in start, destroying this one must not clear its pointer.
  if (instance == this) instance = nullptr;
}

engine::Transform* GamePoolController::get_item(const std::string& name) {
  return engine().pools().take(pool_name, name);
}

engine::Transform* GamePoolController::get_item(int type) {
  if (type < 0 || type >= kPooledSkinCount) {
    engine::log_warning("pool: no arrow skin with index " + std::to_string(type));
    return nullptr;
  }
  return get_item(pool_type[static_cast<size_t>(type)]);
}

const std::string& GamePoolController::item_for_skin(int choice) const {
  if (choice < 0 || choice >= kPooledSkinCount) {
    engine::log_warning("pool: equipped skin " + std::to_string(choice) +
                        " is outside the skin table; showing " + pool_type[0]);
    return pool_type[0];
  }
  return pool_type[static_cast<size_t>(choice)];
}

}  // namespace KestrelQuiverfall
