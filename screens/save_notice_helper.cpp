/*
 * Shows two independent notices about the record. awake sets both to their first state; after that
 * the saving notice follows the record's signal, while the repair notice is timed by update and
 * then acknowledged.
 */
#include "screens/save_notice_helper.h"

#include "data/holder.h"
#include "platform/core/engine.h"

namespace KestrelQuiverfall {

void SaveNoticeHelper::awake() {
  PlayerData* record = Holder::record();
  show(record && record->saving_fails());
  // The callback captures this, so the connection is kept and dropped in on_destroy.
  if (record)
    connections_.push_back(record->saving_changed.connect([this](bool ok) { show(!ok); }));
  const engine::StoreRepair note = record ? record->repair_note() : engine::StoreRepair::none;
  if (engine::UiText* text = repair_text.get())
    text->text = note == engine::StoreRepair::lost ? lost_words : repaired_words;
  // Called even when there is nothing to report, so a notice left active in the scene is hidden.
  show_repair(note != engine::StoreRepair::none);
}

void SaveNoticeHelper::update() {
  if (!repair_up_) return;
  // Real time: the notice is read, whatever the game's clock does meanwhile.
  repair_shown_for_ += static_cast<float>(engine().time().real_delta);
  if (repair_shown_for_ < repair_seconds) return;
  // Acknowledged only after the full time, 5 seconds by default; a game closed sooner has not yet
  // done so.
  if (PlayerData* record = Holder::record()) record->acknowledge_repair();
  show_repair(false);
}

void SaveNoticeHelper::show(bool saving_fails) {
  if (engine::Transform* t = notice.get()) t->game_object().set_active(saving_fails);
}

void SaveNoticeHelper::show_repair(bool shown) {
  repair_up_ = shown;
  if (engine::Transform* t = repair_notice.get()) t->game_object().set_active(shown);
}

}  // namespace KestrelQuiverfall
