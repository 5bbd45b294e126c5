#include "screens/save_notice_helper.h"

#include "data/holder.h"

namespace KestrelQuiverfall {

void SaveNoticeHelper::awake() {
  PlayerData* record = Holder::record();
  show(record && record->saving_fails());
  if (record)
    connections_.push_back(record->saving_changed.connect([this](bool ok) { show(!ok); }));
}

void SaveNoticeHelper::show(bool saving_fails) {
  if (engine::Transform* t = notice.get()) t->game_object().set_active(saving_fails);
}

}  // namespace KestrelQuiverfall
