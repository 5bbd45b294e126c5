#pragma once
// The heads-up layer of the game scene: coin and level labels, the start prompt, the buttons that
// slide out for a run and back after it, the panels and the result layers.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/game_object.h"
#include "platform/core/sequence.h"
#include "platform/core/signal.h"

namespace engine {
class UiText;
class UiButton;
}  // namespace engine

namespace KestrelQuiverfall {

class GameController;
class UpgradeHelper;

class GameUIController : public engine::Component {
 public:
  static GameUIController* instance;

  bool can_start_game = true;
  engine::Ref<engine::UiText> coin_text;
  engine::Ref<engine::UiText> level_text;
  engine::Ref<engine::GameObject> btn_start;
  engine::Ref<engine::Transform> btn_set;
  engine::Ref<engine::Transform> btn_shop;
  engine::Ref<engine::Transform> btn_arrow;
  engine::Ref<engine::Transform> btn_coin;
  engine::Ref<engine::Transform> item_tips;
  engine::Ref<engine::Transform> item_hand;
  engine::Ref<engine::Animator> set_layer;
  engine::Ref<engine::Animator> shop_layer;
  engine::Ref<engine::Animator> success_layer;
  engine::Ref<engine::Animator> failed_layer;
  engine::Ref<UpgradeHelper> arrow;
  engine::Ref<UpgradeHelper> coin;
  engine::Ref<engine::Animator> coin_player;
  engine::Ref<engine::UiButton> more;
  engine::Ref<engine::UiButton> share;
  bool coin_video_time = true;
  bool arrow_video_time = true;

  void update_coin(bool show_coin, int count);
  /// A track squad standing at `squad` (world position) paid its coins: a small burst flies
  /// from where it shows on screen to the counter.
  void burst_squad_coins(glm::vec3 squad);
  static constexpr int kSquadCoinWaves = 3;
  /// The whole window in canvas units.
  glm::vec2 canvas_area() const;
  engine::Sequence show_coin();
  void update_level();
  void on_click_start();
  void on_click_set();
  void on_click_shop();
  void hide_ui();
  void show_ui();
  /// The steering tip and its hand; a panel over the main screen hides them while it is open.
  void set_tips_shown(bool shown);
  /// After a result layer has slid out: the buttons come back, the finished level goes and the
  /// current one loads.
  void back_to_track();
  void on_show_ui_finished();
  void show_mission_success();
  void show_mission_failed();
  void play_sound(const std::string& name);
  void clean_arrow();

  void awake() override;
  void start() override;
  void on_destroy() override;

 private:
  /// Listens to the record, which outlives every scene: the coin label follows it.
  void connect_to_record();
  /// Listens to the run of this scene (found once every object of the scene is awake): the
  /// buttons slide out, the result layers open.
  void connect_to_run();
  engine::Ref<engine::AudioSource> audio_player;
  /// The scene's game controller, found on first use and kept while it lives.
  GameController* game();
  engine::Ref<GameController> game_;
  std::vector<engine::Connection> connections_;
  /// Climbs the coin label to `target` while paid coins are still flying to it.
  engine::Sequence count_up(int target);
  /// The balance the coin label shows, and the count-up it belongs to (a newer one wins).
  int shown_coin_ = 0;
  int count_up_round_ = 0;
  // How far the last hide_ui slid the buttons (canvas units), so that show_ui brings them back
  // exactly: the plain distances plus the canvas's margins around its safe column.
  glm::vec2 slid_{0.0f};
};

}  // namespace KestrelQuiverfall
