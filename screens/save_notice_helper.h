#pragma once
// A small notice that stays up while the record cannot be saved (a read-only or full disk), so
// the player knows that what they win now is kept only until the game closes.
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/signal.h"

namespace KestrelQuiverfall {

class SaveNoticeHelper : public engine::Component {
 public:
  /// The notice's object: shown while saving fails, hidden otherwise.
  engine::Ref<engine::Transform> notice;

  void awake() override;
  void on_destroy() override { connections_.clear(); }

 private:
  void show(bool saving_fails);
  std::vector<engine::Connection> connections_;
};

}  // namespace KestrelQuiverfall
