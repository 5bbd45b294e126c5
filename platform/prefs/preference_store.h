#pragma once
// The key-value preference store the player record lives in.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {

/// The longest text a store keeps under one key: a longer one is refused on the way in, and one
/// found on the way out means the store was damaged (a record is about a kilobyte).
inline constexpr std::size_t kMaxStoredTextBytes = 256 * 1024;

/// What opening the store had to do to a store it found damaged.
enum class StoreRepair {
  none,      // it opened as it was
  restored,  // the damaged store was set aside and its values came back from the backup
  lost,      // the damaged store was set aside and no backup could be read: it starts empty
};

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual bool has_key(const std::string& key) = 0;
  /// The stored text, or nullopt when the key is absent (or cannot be read, logged).
  virtual std::optional<std::string> get_string(const std::string& key) = 0;
  /// Stores the text durably (one transaction); false with a log line when it failed.
  virtual bool set_string(const std::string& key, const std::string& value) = 0;
  /// True when the store could be read but can never be written (a read-only data folder or
  /// file); `why`, when given, then names the cause for the log. A store that writes returns
  /// false (the default).
  virtual bool read_only(std::string* why) const {
    (void)why;
    return false;
  }
  /// The text the backup copy holds for `key` (the value of the last save that went through),
  /// or nullopt when there is no backup or it does not hold the key.
  virtual std::optional<std::string> backup_string(const std::string& key) {
    (void)key;
    return std::nullopt;
  }
  /// What the open had to repair; `detail`, when given, names the file set aside and why.
  virtual StoreRepair repair(std::string* detail) const {
    (void)detail;
    return StoreRepair::none;
  }
};

/// In-memory store for tests that do not care about the disk.
class MemoryPreferenceStore : public PreferenceStore {
 public:
  bool has_key(const std::string& key) override { return values.count(key) > 0; }
  std::optional<std::string> get_string(const std::string& key) override {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  bool set_string(const std::string& key, const std::string& value) override {
    values[key] = value;
    backups[key] = value;  // as a disk store's backup copy would after the save
    ++writes;
    return true;
  }
  std::optional<std::string> backup_string(const std::string& key) override {
    auto it = backups.find(key);
    if (it == backups.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, std::string> values;
  std::map<std::string, std::string> backups;
  int writes = 0;
};

/// Opens (creating if needed) the SQLite store at `path`; nullptr and `error` set on failure.
/// After every save the store's values are also written whole to "<path>.backup". A store file
/// that is damaged (not a database, malformed, unreadable, a value past kMaxStoredTextBytes,
/// emptied while a backup exists) or a journal that is not one is moved aside whole, never
/// deleted, as "<path>.damaged-<time>", and a new store is made from the backup (repair()).
/// A healthy database that holds other data is refused and left as it is.
/// One process at a time: while a store is open on `path` (by this or another process), a
/// second open is refused with an error that says so. A store in a folder or file that cannot
/// be written is opened for reading only (`read_only()` names why), so the record still loads.
std::unique_ptr<PreferenceStore> open_sqlite_store(const std::string& path, std::string* error);

}  // namespace engine
