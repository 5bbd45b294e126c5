#include "screens/missioin_success_helper.h"

#include <cmath>
#include <limits>

#include "data/holder.h"
#include "level/podium/podium.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "run/game_controller.h"
#include "screens/coin_animation.h"
#include "screens/game_ui_controller.h"
#include "screens/shop_layer_helper.h"
#include "services/ads/iron_manager.h"
#include "services/analytics/td_scenes.h"

namespace KestrelQuiverfall {

namespace {

constexpr int kCoinWaves = 10;
constexpr int kCounterPulses = 5;
constexpr double kClaimToExitSeconds = 1.0;
constexpr const char* kTripledJingle = "rewardJingle";
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::int32_t MissioinSuccessHelper::reward_for(float magnification, std::int32_t residual) {
  const float product =
      magnification * static_cast<float>(residual);  // single precision on purpose
  if (!(product > 0.0f)) return 0;  // also NaN: nothing to pay rather than a negative balance
  if (product >= 2147483647.0f) return kIntMax;
  return static_cast<std::int32_t>(std::trunc(product));
}

std::int32_t MissioinSuccessHelper::tripled(std::int32_t reward) {
  if (reward <= 0) return 0;
  return reward > kIntMax / 3 ? kIntMax : reward * 3;
}

GameUIController* MissioinSuccessHelper::ui() {
  if (!ui_) ui_ = GameUIController::instance;
  return ui_.get();
}

void MissioinSuccessHelper::init_self() {
  Holder* holder = Holder::instance;
  if (!holder) {
    engine::log_warning("screens: success screen opened with no player record");
    return;
  }
  PlayerData& d = holder->player_data;
  // Asked once per launch, on the first level won.
  if (!holder->show) {
    holder->show = true;
    if (IronManager* iron = IronManager::Instance(engine())) iron->OpenReview();
  }
  TdScenes& td = TdScenes::Instance(world());
  td.event_lv(TdScenes::LV_COMPLET,
              std::to_string(static_cast<long long>(d.default_model_level) + 1), "");
  td.event_custom("Map_" + std::to_string(d.realy_level), "完成", "1");
  is_get = false;
  // A request left over from an earlier result must not pay into this one.
  video_claim_.withdraw();
  video_claim_ = {};

  if (d.default_model_level < kIntMax) d.default_model_level += 1;
  d.realy_level += 1;
  // After the last map the maps start again; the shown level keeps counting.
  if (d.realy_level >= holder->all_ || d.realy_level < 0) d.realy_level = 0;
  d.save();

  GameController* gc = GameController::instance;
  // The next map is built while this screen stands, not in the frame that leaves it.
  if (gc) gc->prepare_map(d.realy_level);
  coin = gc ? reward_for(gc->Magnification(), gc->Residual()) : 0;
  if (default_get_text) default_get_text->text = std::to_string(coin);
  if (reward_text) reward_text->text = std::to_string(coin);
  // A run that met no step has no multiplier to show.
  if (multiplier_text)
    multiplier_text->text =
        gc && gc->Magnification() > 0.0f ? Podium::label_of(gc->Magnification()) : "";
  if (double_get_text) double_get_text->text = std::to_string(tripled(coin));
}

void MissioinSuccessHelper::on_item_in_stage() {
  if (item) item->play("SuccessItemClip");
  if (doub) doub->play("SuccessDoubleGetClip");
  // The level has just advanced: a skin whose requirement is now met shows its open lock.
  for (ShopLayerHelper* shop : world().find_all<ShopLayerHelper>()) shop->update_tiles();
}

void MissioinSuccessHelper::fly_coins_from(engine::Transform* source) {
  GameUIController* ui = this->ui();
  CoinAnimation* flight = CoinAnimation::Instance;
  if (!flight || !ui || !ui->coin_player || !source) return;
  flight->getPlay(0, kCoinWaves, source, &ui->coin_player->transform(), false);
}

void MissioinSuccessHelper::pay(std::int32_t amount) {
  if (PlayerData* record = Holder::record()) record->get_coin(amount);
  if (GameUIController* ui = this->ui()) ui->update_coin(true, kCounterPulses);
}

void MissioinSuccessHelper::on_click_default() {
  if (is_get) return;
  // The ×3 video is on screen (or about to be): its reward settles this result.
  if (video_claim_.showing()) return;
  // Still waiting for a video: the plain claim wins and the video will pay nothing.
  video_claim_.withdraw();
  is_get = true;
  fly_coins_from(def.get());
  pay(coin);
  start_sequence(success_ready_to_out_stage());
}

void MissioinSuccessHelper::on_click_double() {
  // One request per result: a second tap before its video has come or gone does nothing.
  if (is_get || video_claim_.pending()) return;
  const engine::Ref<MissioinSuccessHelper> self(this);
  video_claim_ = IronManager::request_video(*this, "结算三倍领取", [self] {
    if (self) self->show_video_success_with_double_rewarded();
  });
}

void MissioinSuccessHelper::show_video_success_with_double_rewarded() {
  if (is_get) return;
  is_get = true;
  // Closed already: the layer is inactive and the exit does not run again; the coins go
  // straight into the record.
  if (!game_object().active_in_hierarchy()) return pay(tripled(coin));
  owed_ = tripled(coin);
  start_sequence(celebrate_tripled());
}

engine::Sequence MissioinSuccessHelper::celebrate_tripled() {
  // The reward often comes while the video still covers the screen: the player sees the coins
  // fly and the counter climb only once it has gone.
  IronManager* iron = IronManager::Instance();
  co_await engine::until([iron] { return !iron || !iron->video_open(); });
  fly_coins_from(doub ? &doub->transform() : nullptr);
  pay_owed();
  if (GameUIController* ui = this->ui()) ui->play_sound(kTripledJingle);
  co_await engine::wait_real_seconds(kClaimToExitSeconds);
  if (auto* anim = get_component<engine::Animator>()) anim->play("SuccessLayerOutClip");
}

void MissioinSuccessHelper::pay_owed() {
  const std::int32_t amount = owed_;
  owed_ = 0;
  if (amount > 0) pay(amount);
}

void MissioinSuccessHelper::on_disable() {
  // Whatever ends the screen before its celebration, the reward the video earned is kept.
  pay_owed();
}

engine::Sequence MissioinSuccessHelper::success_ready_to_out_stage() {
  co_await engine::wait_real_seconds(kClaimToExitSeconds);
  if (auto* anim = get_component<engine::Animator>()) anim->play("SuccessLayerOutClip");
}

void MissioinSuccessHelper::on_item_out_stage() {
  if (item) item->play("outStage");
  if (doub) doub->play("outStage");
  game_object().set_active(false);
  if (GameUIController* ui = this->ui()) ui->back_to_track();
}

}  // namespace KestrelQuiverfall
