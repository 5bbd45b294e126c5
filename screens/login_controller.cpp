#include "screens/login_controller.h"

#include <algorithm>
#include <cstddef>

#include "data/holder.h"
#include "platform/core/engine.h"
#include "run/level_shelf.h"
#include "services/ads/iron_manager.h"

namespace KestrelQuiverfall {

namespace {
constexpr const char* kGameScene = "QuiverfallGame";
}

void LoginController::start() {
  audio_player = get_component<engine::AudioSource>();
  // Init runs its body once per process, however often the start scene is shown.
  if (IronManager* iron = IronManager::Instance(engine())) iron->Init();
  // The game scene's texts are read, and the level PLAY leads to is built, while this screen
  // stands, with room in the arrow pool for the swarm it starts with: the game scene's first frame
  // only puts it in place.
  engine().scenes().preload(kGameScene);
  if (const PlayerData* record = Holder::record())
    LevelShelf::of(world()).prepare(record->realy_level,
                                    static_cast<std::size_t>(std::max(record->arrow_increase, 0)));
}

void LoginController::on_application_pause(bool paused) {
  IronManager::application_pause(engine(), paused);
}

void LoginController::on_click_start() {
  play_sound("click");
  engine().scenes().load(kGameScene);
}

void LoginController::play_sound(const std::string& name) {
  Holder::play_by_name(audio_player.get(), name);
}

}  // namespace KestrelQuiverfall
