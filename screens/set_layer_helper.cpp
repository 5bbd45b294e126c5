/*
 * Draws the three settings switches from the record and flips them on a tap. Each tap plays the
 * click, changes the record and then redraws its switch, so the picture shows the stored value and
 * not a guess. While the panel is in, the main screen is kept from starting a game.
 */
#include "screens/set_layer_helper.h"

#include "data/holder.h"
#include "platform/anim/animator.h"
#include "platform/ui/ui.h"
#include "screens/game_ui_controller.h"

namespace KestrelQuiverfall {
namespace {
// Colour alone does not say on or off to everyone: the knob sits right for on, left for off,
// and the word on the free side says it.
constexpr float kKnobX = 62.0f;
// Used with the opposite sign to the knob's offset, which keeps the word clear of the knob.
constexpr float kWordX = 55.0f;

// On puts the knob at 62 and "ON" at -55; off puts them at -62 and 55 with "OFF". A face without a
// Knob or Word child still gets its sprite.
void show_switch(engine::UiImage* face, const std::string& sprite, bool on) {
  if (!face) return;
  face->sprite = sprite;
  engine::Transform& t = face->transform();
  if (engine::Transform* knob = t.find("Knob"))
    knob->set_local_position({on ? kKnobX : -kKnobX, 0.0f, 0.0f});
  if (engine::Transform* word = t.find("Word")) {
    word->set_local_position({on ? -kWordX : kWordX, 0.0f, 0.0f});
    if (auto* label = word->game_object().get_component<engine::UiText>())
      label->text = on ? "ON" : "OFF";
  }
}
}  // namespace

GameUIController* SetLayerHelper::ui() {
  // The reference is looked up again whenever it is empty, so a main screen that appears later is
  // still found.
  if (!ui_) ui_ = GameUIController::instance;
  return ui_.get();
}

void SetLayerHelper::click() {
  if (GameUIController* ui = this->ui()) ui->play_sound("click");
}

void SetLayerHelper::init_self() {
  update_sound_state();
  update_vibrate_state();
  update_music_state();
}

void SetLayerHelper::update_sound_state() {
  // Without a record the switch keeps the look it has; the other two switches do the same.
  if (PlayerData* d = Holder::record())
    show_switch(sound_state.get(), state_fram[d->sound_state ? 0 : 1], d->sound_state);
}

void SetLayerHelper::update_vibrate_state() {
  if (PlayerData* d = Holder::record())
    show_switch(vibrate_state.get(), state_fram[d->vibrate_state ? 0 : 1], d->vibrate_state);
}

void SetLayerHelper::update_music_state() {
  if (PlayerData* d = Holder::record())
    show_switch(music_state.get(), state_fram[d->music_state ? 0 : 1], d->music_state);
}

void SetLayerHelper::on_click_sound() {
  // The click goes first, so turning sound off is still heard and turning it on is not.
  click();
  if (PlayerData* d = Holder::record()) d->on_change_sound_state();
  update_sound_state();
}

void SetLayerHelper::on_click_music() {
  click();
  if (PlayerData* d = Holder::record()) d->on_change_music_state();
  // Comes after the flip, so the music is brought in line with the new setting.
  if (Holder* holder = Holder::instance) holder->update_music();
  update_music_state();
}

void SetLayerHelper::on_click_vibrate() {
  click();
  if (PlayerData* d = Holder::record()) d->on_change_vibrate_state();
  update_vibrate_state();
}

void SetLayerHelper::on_click_close() {
  click();
  // Only starts the exit clip; can_start_game stays false until on_set_layer_out_stage runs.
  if (auto* anim = get_component<engine::Animator>()) anim->play("SetLayerOutClip");
}

void SetLayerHelper::on_set_layer_in_stage() {
  if (GameUIController* ui = this->ui()) ui->can_start_game = false;
}

void SetLayerHelper::on_set_layer_out_stage() {
  if (GameUIController* ui = this->ui()) ui->can_start_game = true;
}

}  // namespace KestrelQuiverfall
