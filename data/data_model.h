#pragma once
// The base of every persisted record: one JSON text in the preference store under
// "KestrelMossvale" + the record's full type name.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/signal.h"
#include "platform/prefs/preference_store.h"

namespace KestrelQuiverfall {

class DataModel {
 public:
  virtual ~DataModel() = default;

  /// Writes the whole record under its key; false (logged) when there is no store or it refused.
  /// A refusal by the store announces `saving_changed(false)`; the next save that goes through
  /// announces `saving_changed(true)`.
  virtual bool save();
  /// While held, save() writes nothing and only notes that the record changed: a run pays coins
  /// for every fallen squad, and writing the whole record for each would cost the run's frames
  /// their time and heap. The run's end, a pause of the application and the game scene's end
  /// write what was held back.
  void hold_saves() { holding_ = true; }
  /// Stops holding, and saves when a change was held back.
  void release_saves() {
    holding_ = false;
    write_held();
  }
  /// Saves now what was held back (a pause, after which the process may be killed), still holding.
  void write_held();
  bool holding_saves() const { return holding_; }
  /// First-time values, saved.
  virtual void clean();
  virtual void init_with_first_time() = 0;
  virtual void init_with_fire_base() = 0;
  /// Reads the record from the store, or starts a new player when there is none. A stored text
  /// that cannot be read (or is longer than kMaxRecordBytes) is reported and copied under
  /// recovery_key(); the record then comes back from the store's backup copy and is saved, or,
  /// when that cannot be read either, keeps the values it had (and the text stays as it is
  /// until the next save). repair_note() says which.
  virtual void load_from_pref();

  /// A longer stored text is refused as unreadable: a record is about a kilobyte, and a grown
  /// one would cost the start its time.
  static constexpr std::size_t kMaxRecordBytes = engine::kMaxStoredTextBytes;

  /// Overwrites the record from a JSON text and saves; false (logged, nothing changed) when the
  /// text does not fit the record.
  bool load_from_json(const std::string& json_data);
  /// The same with the member `key` of the JSON object `json_data`.
  bool load_from_json(const std::string& json_data, const std::string& key);
  /// The same with the member found by walking `keys` from the outermost object inwards.
  bool load_from_json(const std::string& json_data, const std::vector<std::string>& keys);

  /// The store saves and loads go to; not owned (the engine owns it). nullptr: nothing is saved.
  void bind_store(engine::PreferenceStore* store) { store_ = store; }
  engine::PreferenceStore* store() const { return store_; }

  std::string pref_key() const { return "KestrelMossvale" + type_name(); }
  /// Where a copy of an unreadable stored text is kept so that it can be recovered by hand.
  std::string recovery_key() const { return pref_key() + ".unreadable"; }
  /// True when the last load found a stored text it could not read and no backup to bring back.
  bool load_failed() const { return load_failed_; }
  /// What the last load had to repair, for the player to be told once: `restored` when the
  /// progress came back from a backup, `lost` when it had to start afresh. Until acknowledged.
  engine::StoreRepair repair_note() const { return repair_note_; }
  void acknowledge_repair() { repair_note_ = engine::StoreRepair::none; }
  /// True while the store refuses to keep the record (a read-only or full disk): progress made
  /// now is kept only in memory.
  bool saving_fails() const { return saving_fails_; }
  /// Whether saves reach the store, each time that changes (not saved, not copied with values).
  engine::Signal<bool> saving_changed;

  /// The saved text: every field in declaration order, no whitespace.
  std::string to_text() const {
    return to_json().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  }
  /// All or nothing: on false `error` says what did not fit and the record is unchanged.
  bool overwrite_from_text(const std::string& text, std::string& error);

 protected:
  DataModel() = default;
  DataModel(const DataModel&) = default;
  DataModel& operator=(const DataModel&) = default;

  /// Full type name with its namespace, dot-separated ("KestrelQuiverfall.PlayerData").
  virtual std::string type_name() const = 0;
  virtual nlohmann::ordered_json to_json() const = 0;
  /// Applies the keys present in `value`; all or nothing.
  virtual bool overwrite_from_json(const nlohmann::json& value, std::string& error) = 0;

 private:
  bool import_text(const std::string& text, const std::string& what);
  void set_saving_fails(bool fails);
  /// Copies an unreadable stored text to the first side key that is free or already holds it:
  /// an older copy is never overwritten. The key used, or "" when no copy could be kept.
  std::string keep_unreadable_copy(const std::string& text);
  /// Reads the record from the store's backup copy (fetched before any write replaced it) and
  /// saves it; false when there is none that reads.
  bool restore_from(const std::optional<std::string>& backup, const std::string& why);
  engine::PreferenceStore* store_ = nullptr;
  bool load_failed_ = false;
  engine::StoreRepair repair_note_ = engine::StoreRepair::none;
  bool warned_no_store_ = false;
  bool saving_fails_ = false;
  bool holding_ = false;
  bool held_change_ = false;
};

}  // namespace KestrelQuiverfall
