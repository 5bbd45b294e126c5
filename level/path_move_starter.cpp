/*
 * Starts the object's KestrelPathMove with a null argument, or does nothing without one.
 */
#include "level/path_move_starter.h"

#include "level/kestrel_path_move.h"

namespace KestrelQuiverfall {

void PathMoveStarter::start() {
  if (KestrelPathMove* mover = get_component<KestrelPathMove>()) mover->init_path_move(nullptr);
}

}  // namespace KestrelQuiverfall
