#pragma once
// The preference store in the browser's localStorage: one item per key under a prefix, so that
// other pages of the same site keep their own. A setItem is atomic: a reload or a closed tab
// leaves either the old record or the new one, never half of it.
#include <memory>
#include <string>

#include "platform/prefs/preference_store.h"

namespace engine {

class LocalStorageStore : public PreferenceStore {
 public:
  explicit LocalStorageStore(std::string prefix) : prefix_(std::move(prefix)) {}
  bool has_key(const std::string& key) override;
  std::optional<std::string> get_string(const std::string& key) override;
  /// False with a "prefs:" line when the browser refuses (storage full, or switched off). A
  /// value that was stored is also copied to a second item, the backup (backup_string()).
  bool set_string(const std::string& key, const std::string& value) override;
  std::optional<std::string> backup_string(const std::string& key) override;

 private:
  std::string prefix_;
};

/// For a page that may not keep anything: the record lives in memory for the visit, and the
/// store says it can never be written, so the game tells the player that progress is not saved.
class SessionOnlyStore : public MemoryPreferenceStore {
 public:
  explicit SessionOnlyStore(std::string why) : why_(std::move(why)) {}
  bool read_only(std::string* why) const override {
    if (why) *why = why_;
    return true;
  }

 private:
  std::string why_;
};

/// nullptr with `error` set when the page cannot use localStorage (private mode in some
/// browsers, storage switched off).
std::unique_ptr<PreferenceStore> open_local_storage_store(const std::string& prefix,
                                                          std::string* error);

}  // namespace engine
