#include "platform/prefs/store_backup.h"

#include <nlohmann/json.hpp>

#include "platform/prefs/preference_store.h"
#include "platform/storage/whole_file.h"

namespace engine {
namespace {

// Room for the record and the few copies of unreadable texts kept beside it.
constexpr std::size_t kMaxBackupBytes = 16 * kMaxStoredTextBytes;

}  // namespace

std::string backup_path_of(const std::string& store_path) { return store_path + ".backup"; }

bool write_store_backup(const std::string& store_path,
                        const std::map<std::string, std::string>& values, std::string& error) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : values) object[key] = value;
  // Bytes that are not UTF-8 are kept as they are in the store; the copy may mend them.
  const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > kMaxBackupBytes)
    return error = "the values take more than " + std::to_string(kMaxBackupBytes) + " bytes", false;
  return write_file_whole(backup_path_of(store_path), text, error);
}

std::optional<std::map<std::string, std::string>> read_store_backup(const std::string& store_path,
                                                                    std::string& error) {
  const auto bytes = read_file_bounded(backup_path_of(store_path), kMaxBackupBytes, error);
  if (!bytes) return std::nullopt;
  const nlohmann::json object = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr,
                                                      /*allow_exceptions=*/false);
  if (object.is_discarded() || !object.is_object())
    return error = "it is not a JSON object", std::nullopt;
  std::map<std::string, std::string> values;
  for (const auto& [key, value] : object.items()) {
    if (!value.is_string()) return error = "its value '" + key + "' is not a text", std::nullopt;
    values[key] = value.get<std::string>();
  }
  return values;
}

}  // namespace engine
