#pragma once
// The game's skin table, in skin-index order: what a new record's skins start as.
#include <string>
#include <vector>

#include "data/player_data.h"
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class SkinData : public engine::Component {
 public:
  std::vector<skinMessage> skins;
  /// Content file of the table, e.g. "data/skins.json"; empty: `skins` is used as it is.
  std::string table;

  /// Reads `table` into `skins` the first time it is asked; false (logged, `skins` left as it
  /// was) when the file is missing or broken.
  bool load_table();
  void awake() override { load_table(); }

  /// Parses a table text: {"skins": [{"name", "unlock_type", "unlock", "unlock_need"}, ...]}.
  static bool parse_table(const std::string& text, std::vector<skinMessage>& out,
                          std::string& error);

 private:
  bool asked_ = false;
  bool loaded_ = false;
};

}  // namespace KestrelQuiverfall
