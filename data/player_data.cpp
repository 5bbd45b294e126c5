/*
 * Applies the economy, skin and settings changes to the player record and turns the record to and
 * from JSON. A change runs in one order: check the request, alter the fields, emit the signals if
 * it has any, then save, so listeners run before the save is requested. Prices and the skin table
 * come from the Holder, looked up on each use; without one, a default price table and an empty
 * skin table stand in. Loading goes through RecordReader, which repairs field by field on top of
 * the values already in the record.
 */
#include "data/player_data.h"

#include <algorithm>
#include <limits>

#include "data/holder.h"
#include "data/record_reader.h"
#include "data/skin_data.h"
#include "platform/core/log.h"

namespace KestrelQuiverfall {
namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Takes the value as 64 bits so that callers can add two 32-bit numbers before the cut: 2147483600
// + 100 gives 2147483700, which comes back as 2147483647.
std::int32_t saturate(std::int64_t value, std::int64_t low) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, low, kInt32Max));
}

}  // namespace

// Both tracks start at 1 because level_cost() counts levels from 1. The skins are cleared before
// the lookup, so a reset without a table leaves an empty list, not the previous player's skins.
void PlayerData::set_first_time_values() {
  coin = 0;
  choice_arrow = 0;
  music_state = sound_state = vibrate_state = true;
  default_model_level = 0;
  realy_level = 0;
  arrow_increase = 1;
  coin_increase = 1;
  skins.clear();
  Holder* holder = PlayerData::holder();
  if (holder && holder->skindata) {
    skins = holder->skindata->skins;
  } else {
    engine::log_warning("data: no skin table to seed the new record with; it starts without skins");
  }
}

void PlayerData::init_with_first_time() {
  set_first_time_values();
  save();
}

// The key strings must match those in overwrite_from_json(): a key renamed on one side is simply
// not found on loading, and the field keeps the value it had.
nlohmann::ordered_json PlayerData::to_json() const {
  nlohmann::ordered_json j;
  j["music_state"] = music_state;
  j["sound_state"] = sound_state;
  j["vibrate_state"] = vibrate_state;
  j["default_model_level"] = default_model_level;
  j["realy_level"] = realy_level;
  j["arrow_increase"] = arrow_increase;
  j["coin_increase"] = coin_increase;
  j["coin"] = coin;
  j["choice_arrow"] = choice_arrow;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const skinMessage& s : skins) {
    nlohmann::ordered_json entry;
    entry["unlock_type"] = s.unlock_type;
    entry["unlock"] = s.unlock;
    entry["unlock_need"] = s.unlock_need;
    list.push_back(std::move(entry));
  }
  j["skins"] = std::move(list);
  return j;
}

// False, with `error` filled, is kept for a text that is no object at all; repaired fields still
// end in true. Missing keys leave their fields alone, so the record should hold usable values
// beforehand.
bool PlayerData::overwrite_from_json(const nlohmann::json& value, std::string& error) {
  if (!value.is_object()) return error = "the text is not a JSON object", false;
  // Key by key: a bad field is repaired and logged on its own, the others are kept.
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  RecordReader read(value, pref_key());
  read.read_bool("music_state", music_state);
  read.read_bool("sound_state", sound_state);
  read.read_bool("vibrate_state", vibrate_state);
  read.read_int("default_model_level", default_model_level, 0, kMax);
  read.read_int("realy_level", realy_level, 0, kMax);
  read.read_int("arrow_increase", arrow_increase, 1, kMax);
  read.read_int("coin_increase", coin_increase, 1, kMax);
  read.read_int("coin", coin, 0, kMax);
  read.read_int("choice_arrow", choice_arrow, 0, kMax);
  static const std::vector<skinMessage> kNoTable;
  const Holder* holder = PlayerData::holder();
  const std::vector<skinMessage>& table =
      holder && holder->skindata ? holder->skindata->skins : kNoTable;
  // The table's size caps the saved list; with no table there is nothing to measure against, so
  // the reader's own maximum applies.
  read.read_skins(skins, table, table.empty() ? RecordReader::kMaxSkins : table.size());
  // Has to follow read_skins(), which settles how many skins there are: with 5 skins, a saved
  // index of 7 becomes 0. For an empty list the upper bound would be -1 and refuse every index, so
  // the check is skipped.
  if (!skins.empty())
    read.check_after("choice_arrow", choice_arrow, 0, static_cast<std::int32_t>(skins.size()) - 1,
                     0);
  return true;
}

// ---- Coins ----

std::int32_t PlayerData::get_coin(std::int32_t num) {
  // Listeners of coin_earned still see the old balance, those of coin_changed the new one. A
  // negative `num` lowers the balance but stops at 0: 50 coins and -80 give 0.
  coin_earned.emit();
  coin = saturate(static_cast<std::int64_t>(coin) + num, 0);
  coin_changed.emit();
  save();
  return coin;
}

bool PlayerData::consume_coin(std::int32_t num) {
  // Subtracting a negative amount would add coins, and the balance test below would let it
  // through.
  if (num < 0) {
    engine::log_warning("data: consume_coin(" + std::to_string(num) +
                        ") refused: an amount spent is never negative");
    return false;
  }
  if (coin < num) return false;
  coin -= num;
  coin_changed.emit();
  save();
  return true;
}

// ---- Upgrades ----

Holder* PlayerData::holder() { return Holder::instance; }

// Level 10 costs the last table entry, 12500 by default; level 11 costs 12500 + 55000 - 50000 =
// 17500 and level 12 costs 22500. The 50000 is 5000 times the ten table levels, so the two must
// change together. `l` is 64-bit because 5000 * l overflows 32 bits at high levels.
std::int32_t PlayerData::level_cost(std::int32_t level) {
  static constexpr std::array<std::int32_t, 10> kDefaultTable = Holder::kUpgradeConsume;
  const Holder* holder = PlayerData::holder();
  const std::array<std::int32_t, 10>& table = holder ? holder->upgrade_consume : kDefaultTable;
  const std::int64_t l =
      std::max<std::int32_t>(level, 1);  // a level below 1 never exists; price it as 1
  if (l - 1 < static_cast<std::int64_t>(table.size())) return table[static_cast<size_t>(l - 1)];
  return saturate(static_cast<std::int64_t>(table.back()) + 5000 * l - 50000, 0);
}

std::int32_t PlayerData::get_arrow_level_consume() const { return level_cost(arrow_increase); }
std::int32_t PlayerData::get_coin_level_consume() const { return level_cost(coin_increase); }

std::int32_t PlayerData::level_consume(levelType type) const {
  switch (type) {
    case levelType::Coin:
      return get_coin_level_consume();
    case levelType::Arrow:
      return get_arrow_level_consume();
  }
  // Reached by a value outside the enum, such as a cast integer; upgrade_item() turns such a track
  // away before it asks for a price.
  return 0;
}

bool PlayerData::upgrade_consume(levelType type) const { return coin >= level_consume(type); }

std::string PlayerData::item_level(levelType type) const {
  switch (type) {
    case levelType::Coin:
      return std::to_string(coin_increase);
    case levelType::Arrow:
      return std::to_string(arrow_increase);
  }
  return "";
}

// The pointer selects the track's field once, so both tracks share the steps below. No field
// changes until the checks have passed. With arrow_increase 3 and 1300 coins, the default price is
// 1250: 50 coins remain and the level becomes 4.
bool PlayerData::upgrade_item(levelType type, bool video) {
  std::int32_t* level = type == levelType::Coin    ? &coin_increase
                        : type == levelType::Arrow ? &arrow_increase
                                                   : nullptr;
  if (!level) {
    engine::log_warning("data: upgrade_item refused: no upgrade track " +
                        std::to_string(static_cast<int>(type)));
    return false;
  }
  // Guards the increment against signed overflow, for video upgrades too.
  if (*level == std::numeric_limits<std::int32_t>::max()) {
    engine::log_warning("data: upgrade_item refused: the track is at its highest level");
    return false;
  }
  // The price and the level go into one save: a kill between two saves would lose the price.
  if (!video) {
    // Must be read before the level rises, since level_consume() prices the current level. A
    // negative price is refused because subtracting it would add coins.
    const std::int32_t price = level_consume(type);
    if (price < 0 || coin < price) return false;
    coin -= price;
  }
  *level += 1;
  // Emitted once both price and level are applied, so a listener that asks for the balance or the
  // next cost gets matching values.
  if (!video) coin_changed.emit();
  if (type == levelType::Arrow) arrow_upgraded.emit();
  save();
  return true;
}

// ---- Skins ----

bool PlayerData::valid_skin(std::int32_t index, const char* operation) const {
  // The size is cast to signed so that a negative index isn't converted to a huge unsigned one. An
  // empty list refuses every index.
  if (index >= 0 && index < static_cast<std::int32_t>(skins.size())) return true;
  engine::log_warning(std::string("data: ") + operation + "(" + std::to_string(index) +
                      ") refused: the record has " + std::to_string(skins.size()) + " skins");
  return false;
}

// Tests the index but not the requirement; skin_can_unlock() answers that separately.
void PlayerData::unlock_skin(std::int32_t index) {
  if (!valid_skin(index, "unlock_skin")) return;
  skins[static_cast<size_t>(index)].unlock = true;
  save();
}

std::int32_t PlayerData::skin_unlock_need(std::int32_t index) const {
  return valid_skin(index, "skin_unlock_need") ? skins[static_cast<size_t>(index)].unlock_need : 0;
}

bool PlayerData::skin_can_unlock(std::int32_t index) const {
  if (!valid_skin(index, "skin_can_unlock")) return false;
  const skinMessage& s = skins[static_cast<size_t>(index)];
  return s.unlock_type == "video" && default_model_level >= s.unlock_need;
}

bool PlayerData::skin_is_unlock(std::int32_t index) const {
  return valid_skin(index, "skin_is_unlock") && skins[static_cast<size_t>(index)].unlock;
}

// Keeps choice_arrow inside `skins`, the same bound that loading restores. Ownership is not
// examined here; skin_is_unlock() tells it.
void PlayerData::equipment_skin(std::int32_t index) {
  if (!valid_skin(index, "equipment_skin")) return;
  choice_arrow = index;
  save();
}

// ---- Settings ----

bool PlayerData::on_change_music_state() {
  music_state = !music_state;
  save();
  return music_state;
}

bool PlayerData::on_change_sound_state() {
  sound_state = !sound_state;
  save();
  return sound_state;
}

bool PlayerData::on_change_vibrate_state() {
  vibrate_state = !vibrate_state;
  save();
  return vibrate_state;
}

}  // namespace KestrelQuiverfall
