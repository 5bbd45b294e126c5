#pragma once
// Reads the fields of a saved record one key at a time. A key that is missing leaves its field
// as it was; a value of the wrong kind also leaves it (before a load that is the first-time
// value) and a number out of range is clamped, whichever keeps more of the player's progress.
// Each repair writes one log line naming the field, so one odd value never costs the rest.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/player_data.h"

namespace KestrelQuiverfall {

class RecordReader {
 public:
  /// Longest `unlock_type` kept; the game only ever compares it with short words.
  static constexpr size_t kMaxUnlockTypeBytes = 64;
  /// Most skins kept when there is no skin table to cut the list to.
  static constexpr size_t kMaxSkins = 1024;

  RecordReader(const nlohmann::json& object, std::string record_key)
      : object_(object), record_key_(std::move(record_key)) {}

  void read_bool(const char* key, bool& field);
  void read_int(const char* key, std::int32_t& field, std::int32_t low, std::int32_t high);
  /// Reads the "skins" array. Entries past `max_count` are cut; a bad entry or entry field takes
  /// the value of the same entry in `fallback` (the record's list before the read, else the
  /// skin table).
  void read_skins(std::vector<skinMessage>& skins, const std::vector<skinMessage>& table,
                  size_t max_count);
  /// Sets `field` to `fallback` when it is outside [low, high], once the fields it depends on
  /// are known (choice_arrow: a skin past the list is not owned, so skin 0 is equipped).
  void check_after(const char* name, std::int32_t& field, std::int32_t low, std::int32_t high,
                   std::int32_t fallback);

  /// Fields that were repaired in this read.
  int repairs() const { return repairs_; }

 private:
  void repaired(const std::string& field, const std::string& what);
  bool int_value(const nlohmann::json& value, const std::string& field, std::int32_t& out,
                 std::int32_t low, std::int32_t high);
  bool bool_value(const nlohmann::json& value, const std::string& field, bool& out);

  const nlohmann::json& object_;
  std::string record_key_;
  int repairs_ = 0;
};

}  // namespace KestrelQuiverfall
