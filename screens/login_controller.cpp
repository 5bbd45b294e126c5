#include "screens/login_controller.h"

#include "data/holder.h"
#include "platform/core/engine.h"
#include "services/ads/iron_manager.h"

namespace KestrelQuiverfall {

namespace {
constexpr const char* kGameScene = "QuiverfallGame";
}

void LoginController::start() {
  audio_player = get_component<engine::AudioSource>();
  // Init runs its body once per process, however often the start scene is shown.
  if (IronManager* iron = IronManager::Instance(engine())) iron->Init();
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
