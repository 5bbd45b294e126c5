#pragma once
// Small notices about the saved record. One stays up while the record cannot be saved (a
// read-only or full disk), so the player knows that what they win now is kept only until the
// game closes. The other says, for a few seconds after the start, that a damaged save was
// repaired from its backup, or that it could not be and the game starts afresh.
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/signal.h"
#include "platform/ui/ui_text.h"

namespace KestrelQuiverfall {

class SaveNoticeHelper : public engine::Component {
 public:
  /// The notice's object: shown while saving fails, hidden otherwise.
  engine::Ref<engine::Transform> notice;
  /// The repair notice: its object, its text, and the words for each outcome.
  engine::Ref<engine::Transform> repair_notice;
  engine::Ref<engine::UiText> repair_text;
  std::string repaired_words = "Saved progress was repaired";
  std::string lost_words = "Saved progress was lost; a new game starts";
  /// How long the repair notice stays; once it has stayed so long it is not shown again.
  float repair_seconds = 5.0f;

  void awake() override;
  void update() override;
  void on_destroy() override { connections_.clear(); }

 private:
  void show(bool saving_fails);
  void show_repair(bool shown);
  std::vector<engine::Connection> connections_;
  float repair_shown_for_ = 0.0f;
  bool repair_up_ = false;
};

}  // namespace KestrelQuiverfall
