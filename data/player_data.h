#pragma once
// The player record: settings, level counters, the two upgrade tracks, coins and the skins,
// with every economy operation on it. Each change is saved at once (during a run, once at its
// end: see DataModel::hold_saves); queries never save.
//
//   Sections: skinMessage / levelType; the record's fields; economy; settings; persistence.
#include <cstdint>
#include <string>
#include <vector>

#include "data/data_model.h"
#include "platform/core/signal.h"

namespace KestrelQuiverfall {

class Holder;

/// One skin's unlock state, in the skin table and in the record.
struct skinMessage {
  /// "video": unlocked by a rewarded video once enough levels are won; anything else: owned only
  /// when `unlock` already says so.
  std::string unlock_type;
  bool unlock = false;
  /// Levels won that a "video" skin asks for.
  std::int32_t unlock_need = 0;
  bool operator==(const skinMessage&) const = default;
};

/// The two upgrade tracks.
enum class levelType : std::int32_t { Arrow = 0, Coin = 1 };

class PlayerData : public DataModel {
 public:
  // Persisted, in this order (the order of the saved keys).
  bool music_state = true;
  bool sound_state = true;
  bool vibrate_state = true;
  /// Levels won so far; the level shown to the player is this + 1.
  std::int32_t default_model_level = 0;
  /// Index of the map loaded next.
  std::int32_t realy_level = 0;
  /// Arrow upgrade level: also the arrows a run starts with. Always at least 1.
  std::int32_t arrow_increase = 1;
  /// Coin upgrade level. Always at least 1.
  std::int32_t coin_increase = 1;
  std::int32_t coin = 0;
  /// Index of the equipped skin in `skins`.
  std::int32_t choice_arrow = 0;
  std::vector<skinMessage> skins;

  // What the record announces to the layers above it (not saved, not copied with the values).
  /// Coins are being earned (the screens play "obtainCoin").
  engine::Signal<> coin_earned;
  /// The coin balance changed (the screens refresh the counter, silently).
  engine::Signal<> coin_changed;
  /// The arrow track went up one level (the waiting swarm takes one more arrow).
  engine::Signal<> arrow_upgraded;

  void init_with_first_time() override;
  void init_with_fire_base() override {}
  /// First-time values without saving: what keys missing from a stored text fall back to.
  void set_first_time_values();

  // ---- Coins ----
  /// Announces `coin_earned`, adds `num` (the balance stays within 0..INT32_MAX), announces
  /// `coin_changed`, saves. Returns the new balance.
  std::int32_t get_coin(std::int32_t num);
  /// Spends `num` coins when the balance suffices (saves then); false and nothing changed
  /// otherwise, and for a negative amount.
  bool consume_coin(std::int32_t num);

  // ---- Upgrades ----
  /// Whether the coins pay the next upgrade of the track.
  bool upgrade_consume(levelType type) const;
  /// Coins for the next upgrade of the track; 0 for an unknown track.
  std::int32_t level_consume(levelType type) const;
  std::int32_t get_arrow_level_consume() const;
  std::int32_t get_coin_level_consume() const;
  /// Cost of the upgrade from `level` to `level` + 1: the table up to level 10, then 5000 more
  /// per level; saturates at INT32_MAX.
  static std::int32_t level_cost(std::int32_t level);
  /// The track's level as decimal text; "" for an unknown track.
  std::string item_level(levelType type) const;
  /// One upgrade, paid in coins or (video) free. False, with nothing changed, when the coins do
  /// not suffice, the track is unknown or the level is at its ceiling.
  bool upgrade_item(levelType type, bool video);

  // ---- Skins (an index outside `skins` is refused with a warning) ----
  void unlock_skin(std::int32_t index);
  std::int32_t skin_unlock_need(std::int32_t index) const;
  /// A "video" skin whose level requirement is met; does not look at `unlock`.
  bool skin_can_unlock(std::int32_t index) const;
  bool skin_is_unlock(std::int32_t index) const;
  void equipment_skin(std::int32_t index);

  // ---- Settings ----
  bool on_change_music_state();
  bool on_change_sound_state();
  bool on_change_vibrate_state();

 protected:
  std::string type_name() const override { return "KestrelQuiverfall.PlayerData"; }
  nlohmann::ordered_json to_json() const override;
  bool overwrite_from_json(const nlohmann::json& value, std::string& error) override;

 private:
  /// The holder the game keeps its tables on, looked up on each use (a record can exist without
  /// it).
  static Holder* holder();
  bool valid_skin(std::int32_t index, const char* operation) const;
};

}  // namespace KestrelQuiverfall
