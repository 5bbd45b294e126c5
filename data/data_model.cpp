/*
 * Moves a record between memory and its text in the preference store. A load tries the stored
 * text, then the store's backup, and when neither reads leaves the values in memory as they are.
 * Loads, restores and imports all go through overwrite_from_text, which changes everything or
 * nothing, so a failed one leaves the record whole. Store refusals pass through set_saving_fails,
 * which tells listeners only of changes. The store has to be bound before load_from_pref, and the
 * record needs usable values by then, since a failed load keeps them.
 */
#include "data/data_model.h"

#include "data/saved_text.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

namespace KestrelQuiverfall {

// True while holding means only that the change is noted; nothing has reached the store yet.
bool DataModel::save() {
  if (holding_) {
    held_change_ = true;
    return true;
  }
  held_change_ = false;
  if (!store_) {
    if (!warned_no_store_)
      engine::log_warning("data: no preference store; " + pref_key() + " is kept in memory only");
    warned_no_store_ = true;
    return false;
  }
  std::string why_not;
  if (store_->read_only(&why_not)) {
    // Checked first so that the log names the cause, not the database's own complaint.
    if (!saving_fails_)
      engine::log_error("data: cannot save " + pref_key() + ": " + why_not +
                        "; progress is kept only until the game closes");
    // Comes after the log test above: set earlier, the flag would silence the first message of a
    // failing streak.
    set_saving_fails(true);
    return false;
  }
  const bool saved = store_->set_string(pref_key(), to_text());  // the store logs why not
  set_saving_fails(!saved);
  return saved;
}

void DataModel::write_held() {
  if (!held_change_) return;
  const bool holding = holding_;
  // save() returns early while holding, so the flag is lifted for this one call and put back;
  // release_saves() has already cleared it, and then it stays clear.
  holding_ = false;
  save();
  holding_ = holding;
}

void DataModel::set_saving_fails(bool fails) {
  if (fails == saving_fails_) return;
  // Set before the signal, so a listener that asks saving_fails() gets the new state. The signal
  // carries the opposite sense: true means saves work.
  saving_fails_ = fails;
  saving_changed.emit(!fails);
}

// Tries recovery_key() itself, then the same with ".2" up to ".8". Needs a bound store.
std::string DataModel::keep_unreadable_copy(const std::string& text) {
  constexpr int kMaxCopies = 8;
  for (int n = 1; n <= kMaxCopies; ++n) {
    const std::string key = n == 1 ? recovery_key() : recovery_key() + "." + std::to_string(n);
    const std::optional<std::string> held = store_->get_string(key);
    // The same bad text may be met at every start until the next save; reusing its copy keeps it
    // from filling all eight keys.
    if (held && *held == text) return key;
    if (held || store_->has_key(key)) continue;
    return store_->set_string(key, text) ? key : std::string();
  }
  return {};
}

void DataModel::clean() {
  init_with_first_time();
  save();
}

bool DataModel::overwrite_from_text(const std::string& text, std::string& error) {
  if (text.size() > kMaxRecordBytes) {
    error = "longer than " + std::to_string(kMaxRecordBytes) + " bytes";
    return false;
  }
  const nlohmann::json value = parse_saved_text(text);
  if (value.is_discarded()) {
    error = "not valid JSON";
    return false;
  }
  return overwrite_from_json(value, error);
}

void DataModel::load_from_pref() {
  load_failed_ = false;
  repair_note_ = engine::StoreRepair::none;
  const std::string key = pref_key();
  if (!store_) {
    init_with_first_time();  // its save says once that nothing will be kept
    return;
  }
  if (std::string why; store_->read_only(&why)) {
    // Said at once, not at the first win: the player should know before playing.
    engine::log_error("data: cannot save " + key + ": " + why +
                      "; progress is kept only until the game closes");
    set_saving_fails(true);
  }
  // A store rebuilt from its backup on opening: the player hears of it even when the record
  // reads back well.
  const engine::StoreRepair store_repair = store_->repair(nullptr);
  const std::optional<std::string> text = store_->get_string(key);
  if (!text && store_->has_key(key)) {
    // The store has a record it could not hand over: starting afresh here would bury it.
    if (restore_from(store_->backup_string(key), "cannot be read from the store")) return;
    load_failed_ = true;
    engine::log_error("data: the saved record " + key +
                      " cannot be read from the store; playing on with the values in memory and "
                      "writing nothing until the next change");
    return;
  }
  if (!text || text->empty()) {
    init_with_first_time();
    save();
    // No record in a store that had to be rebuilt is reported as lost progress, not as a new
    // player.
    if (store_repair != engine::StoreRepair::none) repair_note_ = engine::StoreRepair::lost;
    return;
  }
  std::string error;
  if (overwrite_from_text(*text, error)) {
    repair_note_ = store_repair;
    return;
  }

  // Fetched before anything is written: every save replaces the backup.
  const std::optional<std::string> backup = store_->backup_string(key);
  // Must come before restore_from, whose save replaces the unreadable text.
  const std::string copy_key = keep_unreadable_copy(*text);
  const std::string kept = !copy_key.empty() ? "a copy is kept under " + copy_key
                                             : "no copy could be kept under " + recovery_key();
  const std::string why =
      "cannot be read (" + error + ", " + std::to_string(text->size()) + " bytes); " + kept;
  // A backup equal to the unreadable text would fail the same way, so it is not tried.
  if (backup != text && restore_from(backup, why)) return;
  load_failed_ = true;
  repair_note_ = engine::StoreRepair::lost;
  engine::log_error("data: the saved record " + key + " " + why +
                    "; no backup reads either, so playing on with first-time values, the text "
                    "stays as it is until the next change");
}

bool DataModel::restore_from(const std::optional<std::string>& backup, const std::string& why) {
  std::string error = "there is no backup";
  if (!backup || !overwrite_from_text(*backup, error)) {
    if (backup)
      engine::log_error("data: the backup of " + pref_key() + " cannot be read either (" + error +
                        ")");
    return false;
  }
  engine::log_error("data: the saved record " + pref_key() + " " + why +
                    "; the last good record came back from the store's backup");
  repair_note_ = engine::StoreRepair::restored;
  save();
  // True even if the save was refused: the record in memory is good again.
  return true;
}

// True means the values were taken over, not that they reached the store; the result of save() is
// not passed on.
bool DataModel::import_text(const std::string& text, const std::string& what) {
  std::string error;
  if (!overwrite_from_text(text, error)) {
    engine::log_error("data: cannot import " + what + " into " + pref_key() + ": " + error +
                      "; nothing changed");
    return false;
  }
  save();
  return true;
}

bool DataModel::load_from_json(const std::string& json_data) {
  return import_text(json_data, "the JSON text");
}

bool DataModel::load_from_json(const std::string& json_data, const std::string& key) {
  return load_from_json(json_data, std::vector<std::string>{key});
}

bool DataModel::load_from_json(const std::string& json_data, const std::vector<std::string>& keys) {
  if (keys.empty()) {
    engine::log_error("data: cannot import into " + pref_key() +
                      ": the key path is empty; nothing changed");
    return false;
  }
  std::string text = json_data;
  // With keys {"a", "b"} and the text {"a":{"b":{}}}, the first pass leaves {"b":{}} and the
  // second {}. Only a local text changes on the way, so a missing key leaves the record alone.
  for (const std::string& key : keys) {
    const nlohmann::json value = parse_saved_text(text);
    if (value.is_discarded() || !value.is_object()) {
      engine::log_error("data: cannot import '" + key + "' into " + pref_key() +
                        ": the text is not a JSON object; nothing changed");
      return false;
    }
    auto it = value.find(key);
    if (it == value.end()) {
      engine::log_error("data: cannot import into " + pref_key() + ": no member '" + key +
                        "'; nothing changed");
      return false;
    }
    text = it->dump();
  }
  engine::log_debug("data: " + keys.back() + "===" + text);
  return import_text(text, "'" + keys.back() + "'");
}

}  // namespace KestrelQuiverfall
