#pragma once
// The settings panel: switches for the sound effects, the music and vibration.
#include <array>
#include <string>

#include "platform/core/game_object.h"

namespace engine {
class UiImage;
}

namespace KestrelQuiverfall {

class GameUIController;

class SetLayerHelper : public engine::Component {
 public:
  engine::Ref<engine::UiImage> sound_state;
  engine::Ref<engine::UiImage> vibrate_state;
  engine::Ref<engine::UiImage> music_state;
  /// [0] the "on" face, [1] the "off" face (sprite names).
  std::array<std::string, 2> state_fram;

  void init_self();
  void update_sound_state();
  void update_vibrate_state();
  void update_music_state();
  void on_click_sound();
  void on_click_vibrate();
  /// Flips and saves the record's music setting; the music stops or starts with it.
  void on_click_music();
  void on_click_close();
  void on_set_layer_in_stage();
  void on_set_layer_out_stage();

 private:
  /// The main screen, found on first use and kept while it lives.
  GameUIController* ui();
  /// The button click, on the main screen's audio source.
  void click();
  engine::Ref<GameUIController> ui_;
};

}  // namespace KestrelQuiverfall
