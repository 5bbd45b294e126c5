#include "screens/game_ui_controller.h"

#include <algorithm>
#include <optional>

#include "data/holder.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "run/game_controller.h"
#include "screens/coin_animation.h"
#include "screens/missioin_success_helper.h"
#include "screens/upgrade_animation_helper.h"
#include "screens/upgrade_helper.h"
#include "services/ads/iron_manager.h"

namespace KestrelQuiverfall {

GameUIController* GameUIController::instance = nullptr;

namespace {

// The slide distances assume the 1080x1920 canvas: they carry each button just off-screen.
constexpr float kSlideUp = 400.0f;
constexpr float kSlideSide = 400.0f;
constexpr float kSlideUpgrade = 600.0f;
constexpr float kSlideSeconds = 0.5f;
constexpr double kCoinPulseGap = 0.21;
// The coin label's climb during a payout: it starts as the first coins land and ends with the
// last wave, in real seconds.
constexpr double kCountUpDelay = 0.3;
constexpr double kCountUpTime = 0.8;
// The climb is heard as a patter of ticks, one per wave of coins it stands for.
constexpr int kCountUpTicks = 10;

engine::Tween slide(engine::Engine& eng, engine::Transform* t, float dx, float dy) {
  if (!t) return {};
  const glm::vec3 p = t->local_position();
  return eng.tweens()
      .local_move(*t, {p.x + dx, p.y + dy, 0.0f}, kSlideSeconds)
      .ease(engine::Ease::Linear);
}

void set_shown(engine::Transform* t, bool shown) {
  if (t) t->game_object().set_active(shown);
}

}  // namespace

GameController* GameUIController::game() {
  if (!game_) game_ = GameController::Instance();
  return game_.get();
}

void GameUIController::awake() {
  instance = this;
  // The facade decides whether the more-games and rate buttons have anywhere to go.
  if (IronManager* iron = IronManager::Instance(engine()))
    iron->SetTowButton(more.get(), share.get());
  audio_player = get_component<engine::AudioSource>();
  connect_to_record();
}

void GameUIController::start() {
  connect_to_run();
  update_coin(false, 1);
  update_level();
}

void GameUIController::connect_to_record() {
  if (Holder* holder = Holder::instance) {
    PlayerData& record = holder->player_data;
    connections_.push_back(record.coin_earned.connect([this] { play_sound("obtainCoin"); }));
    connections_.push_back(record.coin_changed.connect([this] { update_coin(false, 1); }));
  }
}

void GameUIController::connect_to_run() {
  if (GameController* game = this->game()) {
    connections_.push_back(game->game_started.connect([this] { hide_ui(); }));
    connections_.push_back(game->run_ended.connect(
        [this](bool won) { won ? show_mission_success() : show_mission_failed(); }));
    connections_.push_back(
        game->squad_paid.connect([this](glm::vec3 squad) { burst_squad_coins(squad); }));
  }
}

void GameUIController::on_destroy() {
  connections_.clear();
  if (instance == this) instance = nullptr;
}

void GameUIController::burst_squad_coins(glm::vec3 squad) {
  // From the squad as the game camera shows it (the middle of the screen when it cannot) to the
  // counter; the counter then climbs as they land.
  CoinAnimation* flight = CoinAnimation::Instance;
  if (flight && coin_player) {
    glm::vec3 from = flight->world_at_canvas(canvas_area() * 0.5f);
    if (const engine::Camera* camera = engine::Camera::drawing(world())) {
      const glm::vec2 area = canvas_area();
      if (const std::optional<glm::vec2> at = camera->screen_point(squad, area.x / area.y))
        from = flight->world_at_canvas(*at * area);
    }
    CoinAnimation::Play(0, from, flight->world_at(coin_player->transform()), kSquadCoinWaves,
                        false);
  }
  update_coin(true, 1);
}

glm::vec2 GameUIController::canvas_area() const {
  const engine::Canvas* canvas = get_component<engine::Canvas>();
  return canvas ? canvas->area() : glm::vec2(1080.0f, 1920.0f);
}

void GameUIController::update_coin(bool show_coin_pulse, int count) {
  if (const PlayerData* record = Holder::record(); record && coin_text) {
    // A payout whose coins are still in the air has not landed yet: the label climbs as they
    // arrive instead of jumping at the tap.
    const CoinAnimation* flight = CoinAnimation::Instance;
    if (flight && flight->flights() > 0 && record->coin > shown_coin_) {
      start_sequence(count_up(record->coin));
    } else {
      ++count_up_round_;
      shown_coin_ = record->coin;
      coin_text->text = std::to_string(shown_coin_);
    }
  }
  if (!show_coin_pulse) return;
  if (coin_player) coin_player->play("ShowCoinClip");
  // Any larger count gets the same burst of pulses.
  if (count >= 2) start_sequence(show_coin());
}

engine::Sequence GameUIController::count_up(int target) {
  const int round = ++count_up_round_;
  const long long from = shown_coin_;
  // The first wave needs a moment to reach the counter; the rest land over the climb.
  co_await engine::wait_real_seconds(kCountUpDelay);
  const double begun = engine().time().real_time;
  int ticked = 0;
  while (round == count_up_round_ && coin_text) {
    const double t = std::min(1.0, (engine().time().real_time - begun) / kCountUpTime);
    shown_coin_ = static_cast<int>(from + static_cast<long long>((target - from) * t));
    coin_text->text = std::to_string(shown_coin_);
    // A slow frame that spans several ticks plays one: a burst of copies would only be louder.
    const int due = std::min(kCountUpTicks, static_cast<int>(t * kCountUpTicks) + 1);
    if (due > ticked) {
      ticked = due;
      play_sound("coinWave");
    }
    if (t >= 1.0) break;
    co_await engine::next_frame();
  }
}

engine::Sequence GameUIController::show_coin() {
  // Each pulse keeps to its own mark on the clock, so frame rounding never adds up over the burst.
  const double begun = engine().time().real_time;
  for (int i = 1; i <= 4; ++i) {
    co_await engine::wait_real_seconds(begun + kCoinPulseGap * i - engine().time().real_time);
    if (coin_player) coin_player->play("ShowCoinClip");
  }
}

void GameUIController::update_level() {
  if (const PlayerData* record = Holder::record(); record && level_text)
    level_text->text = std::to_string(static_cast<long long>(record->default_model_level) + 1);
}

void GameUIController::on_click_start() {
  play_sound("click");
  if (!can_start_game) return;
  // The map is still downloading (the page says so): the tap waits for it.
  if (GameController* game = this->game(); game && game->level_arriving()) return;
  coin_video_time = true;
  arrow_video_time = true;
  if (btn_start) btn_start->set_active(false);
  if (GameController* game = this->game()) game->start_game();
}

void GameUIController::on_click_set() {
  play_sound("click");
  if (set_layer) set_layer->play("SetLayerInClip");
}

void GameUIController::on_click_shop() {
  play_sound("click");
  if (shop_layer) shop_layer->play("ShopLayerInClip");
}

void GameUIController::hide_ui() {
  can_start_game = false;
  engine::Engine& eng = engine();
  // Past the window's edge, not only the safe column's: over an inset or a side band the
  // buttons would still show.
  slid_ = {0.0f, 0.0f};
  if (const auto* canvas = get_component<engine::Canvas>()) {
    const engine::UiBox safe = canvas->safe_box();
    slid_ = {std::max(safe.min.x, canvas->area().x - safe.max.x), canvas->area().y - safe.max.y};
  }
  slide(eng, btn_set.get(), 0.0f, kSlideUp + slid_.y);
  slide(eng, btn_shop.get(), kSlideSide + slid_.x, 0.0f);
  slide(eng, btn_arrow.get(), -kSlideUpgrade - slid_.x, 0.0f);
  slide(eng, btn_coin.get(), kSlideUpgrade + slid_.x, 0.0f);
  set_shown(item_tips.get(), false);
  set_shown(item_hand.get(), false);
  if (UpgradeAnimationHelper* anim = world().find_first<UpgradeAnimationHelper>())
    anim->set_animation("UpgradeAnimationNon");
}

void GameUIController::show_ui() {
  update_level();
  engine::Engine& eng = engine();
  slide(eng, btn_set.get(), 0.0f, -kSlideUp - slid_.y);
  slide(eng, btn_shop.get(), -kSlideSide - slid_.x, 0.0f);
  slide(eng, btn_arrow.get(), kSlideUpgrade + slid_.x, 0.0f);
  const engine::Ref<GameUIController> self(this);
  engine::Tween last = slide(eng, btn_coin.get(), -kSlideUpgrade - slid_.x, 0.0f);
  if (last) {
    last.on_complete([self] {
      if (self) self->on_show_ui_finished();
    });
  } else {
    // Without the coin button nothing would ever finish the slide-in: finish it now.
    engine::log_warning("screens: main screen has no coin button; ready at once");
    on_show_ui_finished();
  }
  set_shown(item_tips.get(), true);
  set_shown(item_hand.get(), true);
  if (btn_start) btn_start->set_active(true);
}

void GameUIController::set_tips_shown(bool shown) {
  set_shown(item_tips.get(), shown);
  set_shown(item_hand.get(), shown);
}

void GameUIController::on_show_ui_finished() {
  can_start_game = true;
  if (arrow) arrow->update_self();
  if (coin) coin->update_self();
}

void GameUIController::show_mission_success() {
  // The finish is heard at once, while the fireworks go off and before the panel comes in.
  play_sound("win");
  if (!success_layer) return;
  engine::GameObject& layer = success_layer->game_object();
  layer.set_active(true);
  success_layer->play("SuccessLayerInClip");
  if (auto* helper = layer.get_component<MissioinSuccessHelper>()) helper->init_self();
}

void GameUIController::show_mission_failed() {
  play_sound("fail");
  if (!failed_layer) return;
  failed_layer->game_object().set_active(true);
  failed_layer->play("FailedLayerInClip");
}

void GameUIController::play_sound(const std::string& name) {
  Holder::play_by_name(audio_player.get(), name);
}

void GameUIController::clean_arrow() {
  if (GameController* game = this->game()) game->clean_arrow();
}

void GameUIController::back_to_track() {
  show_ui();
  if (GameController* game = this->game()) {
    game->clean_arrow();
    game->init_map();
  }
}

}  // namespace KestrelQuiverfall
