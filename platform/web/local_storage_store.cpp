#include "platform/web/local_storage_store.h"

#include <emscripten.h>

#include <cstdlib>

#include "platform/core/log.h"

// clang-format off
EM_JS(int, qf_storage_usable, (), {
  try {
    // Only a read: a full storage still holds the record, and the game must load it.
    localStorage.getItem("quiverfall.probe");
    return 1;
  } catch (e) {
    return 0;
  }
});

// The text of the item as a malloc'ed UTF-8 string, or null when there is none.
EM_JS(char*, qf_storage_get, (const char* key), {
  let value = null;
  try { value = localStorage.getItem(UTF8ToString(key)); } catch (e) { return 0; }
  if (value === null) return 0;
  const size = lengthBytesUTF8(value) + 1;
  const out = _malloc(size);
  stringToUTF8(value, out, size);
  return out;
});

EM_JS(int, qf_storage_set, (const char* key, const char* value), {
  try {
    localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    console.warn("prefs: localStorage refused the write: " + e);
    return 0;
  }
});
// clang-format on

namespace engine {
namespace {
// Not a key the game uses: its keys are type names.
constexpr const char* kBackupSuffix = "#backup";
}  // namespace

bool LocalStorageStore::has_key(const std::string& key) { return get_string(key).has_value(); }

std::optional<std::string> LocalStorageStore::get_string(const std::string& key) {
  char* raw = qf_storage_get((prefix_ + key).c_str());
  if (!raw) return std::nullopt;
  std::string value(raw);
  std::free(raw);
  return value;
}

bool LocalStorageStore::set_string(const std::string& key, const std::string& value) {
  // The text goes through JavaScript as a C string: a NUL inside would cut it short, so such a
  // value is refused rather than stored truncated.
  if (value.find('\0') != std::string::npos) {
    log_error("prefs: cannot store " + key + ": the text holds a NUL character");
    return false;
  }
  if (value.size() > kMaxStoredTextBytes) {
    log_error("prefs: cannot store " + key + ": the text is longer than a value may be");
    return false;
  }
  if (!qf_storage_set((prefix_ + key).c_str(), value.c_str())) {
    log_error("prefs: the browser refused to store " + key + " (storage full or switched off)");
    return false;
  }
  // The second copy: what the record comes back from when the first one no longer reads. Its
  // failure costs nothing that was just saved.
  if (!qf_storage_set((prefix_ + key + kBackupSuffix).c_str(), value.c_str()))
    log_warning("prefs: the browser refused the backup of " + key);
  return true;
}

std::optional<std::string> LocalStorageStore::backup_string(const std::string& key) {
  return get_string(key + kBackupSuffix);
}

std::unique_ptr<PreferenceStore> open_local_storage_store(const std::string& prefix,
                                                          std::string* error) {
  if (!qf_storage_usable()) {
    if (error) *error = "prefs: this browser does not let the page use localStorage";
    return nullptr;
  }
  return std::make_unique<LocalStorageStore>(prefix);
}

}  // namespace engine
