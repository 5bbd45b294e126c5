#pragma once
// The start scene: starts the outside services once per process and leads to the game scene.
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class LoginController : public engine::Component {
 public:
  void on_click_start();
  void play_sound(const std::string& name);

  void start() override;
  void on_application_pause(bool paused) override;

 private:
  engine::Ref<engine::AudioSource> audio_player;
};

}  // namespace KestrelQuiverfall
