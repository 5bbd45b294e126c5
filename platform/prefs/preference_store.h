#pragma once
// The key-value preference store the player record lives in.
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {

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
    ++writes;
    return true;
  }
  std::map<std::string, std::string> values;
  int writes = 0;
};

/// Opens (creating if needed) the SQLite store at `path`; nullptr and `error` set on failure.
/// One process at a time: while a store is open on `path` (by this or another process), a
/// second open is refused with an error that says so. A store in a folder or file that cannot
/// be written is opened for reading only (`read_only()` names why), so the record still loads.
std::unique_ptr<PreferenceStore> open_sqlite_store(const std::string& path, std::string* error);

}  // namespace engine
