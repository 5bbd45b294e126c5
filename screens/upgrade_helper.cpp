#include "screens/upgrade_helper.h"

#include "data/holder.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/particle_system.h"
#include "platform/ui/ui.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"
#include "screens/game_ui_controller.h"
#include "screens/upgrade_animation_helper.h"
#include "services/ads/iron_manager.h"

namespace KestrelQuiverfall {

namespace {}  // namespace

void UpgradeHelper::start() { update_self(); }

GameUIController* UpgradeHelper::ui() const {
  if (!ui_) ui_ = GameUIController::instance;
  return ui_.get();
}

bool UpgradeHelper::video_offer_open() const {
  const GameUIController* ui = this->ui();
  if (!ui) return false;
  return type == levelType::Arrow ? ui->arrow_video_time : ui->coin_video_time;
}

void UpgradeHelper::update_self() {
  PlayerData* d = Holder::record();
  if (!d) return;
  const std::int32_t have = d->coin;
  const std::int32_t price = d->level_consume(type);
  const bool affordable = have >= price;
  if (level) level->text = d->item_level(type);
  if (affordable || video_offer_open()) {
    if (button) button->interactable = true;
    if (image) image->sprite = image_fram[0];
    if (affordable && consume) consume->text = std::to_string(price);
    if (consume) {
      if (engine::Transform* tag = consume->transform().parent())
        tag->game_object().set_active(affordable);
    }
    if (free) free->set_active(!affordable);
    if (animation_helper) animation_helper->set_level_state(type, true);
  } else {
    // The price tag and the badge keep what they showed last.
    if (button) button->interactable = false;
    if (image) image->sprite = image_fram[1];
    if (animation_helper) animation_helper->set_level_state(type, false);
  }
}

void UpgradeHelper::on_click_me() {
  if (GameUIController* ui = this->ui()) ui->play_sound("click");
  PlayerData* d = Holder::record();
  if (!d) return;
  if (d->upgrade_item(type, false)) {
    play_upgrade_effect();
    update_self();
    return;
  }
  if (d->upgrade_consume(type)) {
    // The coins would have paid: the track is at its ceiling, and a video could grant nothing.
    engine::log_info("screens: upgrade track is at its highest level");
    return;
  }
  const engine::Ref<UpgradeHelper> self(this);
  IronManager::request_video(
      *this, std::string("升级") + (type == levelType::Arrow ? "箭矢" : "金币"), [self] {
        if (self) self->show_video_success_with_upgrade();
      });
}

void UpgradeHelper::show_video_success_with_upgrade() {
  PlayerData* d = Holder::record();
  if (!d) return;
  // Checked first so that a refused upgrade shows no effect; the effect and the upgrade happen
  // in the same call, so the player sees no difference in order.
  if (d->upgrade_item(type, true)) play_upgrade_effect();
  if (GameUIController* ui = this->ui()) {
    if (type == levelType::Arrow)
      ui->arrow_video_time = false;
    else
      ui->coin_video_time = false;
  }
  update_self();
}

namespace {

constexpr double kEffectSeconds = 1.5;

// Runs on the swarm, not the button: the effect belongs to the swarm and must still hide when
// the buttons slide away.
engine::Sequence hide_effect(engine::Ref<engine::ParticleSystem> effect) {
  co_await engine::wait_real_seconds(kEffectSeconds);
  if (effect) effect->game_object().set_active(false);
}

ArrowPapaController* swarm() {
  GameController* gc = GameController::instance;
  return gc ? gc->arrow_papa.get() : nullptr;
}

}  // namespace

void UpgradeHelper::play_upgrade_effect() {
  ArrowPapaController* papa = swarm();
  if (!papa) return;
  papa->play_sound("upgrade");
  engine::ParticleSystem* effect = papa->upgrade_particle_player.get();
  if (!effect) return;
  effect->game_object().set_active(true);
  effect->simulate(0.0f, true);
  effect->play();
  // A second upgrade inside the window pushes the hide back.
  if (papa->helper) papa->stop_sequence(papa->helper);
  papa->helper = papa->start_sequence(hide_upgrade());
}

engine::Sequence UpgradeHelper::hide_upgrade() {
  ArrowPapaController* papa = swarm();
  return hide_effect(papa ? papa->upgrade_particle_player : engine::Ref<engine::ParticleSystem>());
}

}  // namespace KestrelQuiverfall
