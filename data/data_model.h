#pragma once
// The base of every persisted record: one JSON text in the preference store under
// "KestrelMossvale" + the record's full type name.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/signal.h"

namespace engine {
class PreferenceStore;
}

namespace KestrelQuiverfall {

class DataModel {
 public:
  virtual ~DataModel() = default;

  /// Writes the whole record under its key; false (logged) when there is no store or it refused.
  /// A refusal by the store announces `saving_changed(false)`; the next save that goes through
  /// announces `saving_changed(true)`.
  virtual bool save();
  /// First-time values, saved.
  virtual void clean();
  virtual void init_with_first_time() = 0;
  virtual void init_with_fire_base() = 0;
  /// Reads the record from the store, or starts a new player when there is none. A stored text
  /// that cannot be read is reported, copied under recovery_key() and left as it is until the
  /// next save; the record keeps the values it had.
  virtual void load_from_pref();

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
  /// True when the last load found a stored text it could not read.
  bool load_failed() const { return load_failed_; }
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
  engine::PreferenceStore* store_ = nullptr;
  bool load_failed_ = false;
  bool warned_no_store_ = false;
  bool saving_fails_ = false;
};

}  // namespace KestrelQuiverfall
