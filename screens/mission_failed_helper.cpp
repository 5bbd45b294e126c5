/*
 * Reports a lost run and has the same map built again, then leaves in two steps: the restart
 * button only starts the exit clip, while on_layer_out_stage hides the layer and returns to the
 * track.
 */
#include "screens/mission_failed_helper.h"

#include "data/holder.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "run/game_controller.h"
#include "screens/game_ui_controller.h"
#include "services/analytics/td_scenes.h"

namespace KestrelQuiverfall {

void MissionFailedHelper::on_layer_in_stage() {
  engine::log_debug("screens: failed");
  const PlayerData* record = Holder::record();
  // Without a record the map is 0; with realy_level 7 the event is "Map_7" and map 7 is prepared.
  const int map = record ? record->realy_level : 0;
  TdScenes::Instance(world()).event_custom("Map_" + std::to_string(map), "失败", "1");
  // The map is built again while this screen stands, not in the frame that leaves it.
  if (GameController* game = GameController::instance) game->prepare_map(map);
}

void MissionFailedHelper::on_click_restart() {
  if (auto* anim = get_component<engine::Animator>()) anim->play("FailedLayerOutClip");
}

void MissionFailedHelper::on_layer_out_stage() {
  game_object().set_active(false);
  if (GameUIController* ui = GameUIController::instance) ui->back_to_track();
}

}  // namespace KestrelQuiverfall
