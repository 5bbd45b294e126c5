#pragma once
// The second copy of a preference store: every key and value as one JSON object in a plain file
// beside it, replaced whole after each save. It is what a damaged store is rebuilt from.
#include <map>
#include <optional>
#include <string>

namespace engine {

/// "<store>.backup".
std::string backup_path_of(const std::string& store_path);

/// Replaces the backup with `values` (written aside, flushed, renamed); false with `error` set.
bool write_store_backup(const std::string& store_path,
                        const std::map<std::string, std::string>& values, std::string& error);

/// The backup's values; nullopt with `error` set when it is missing, too large, not JSON or not
/// an object of texts.
std::optional<std::map<std::string, std::string>> read_store_backup(const std::string& store_path,
                                                                    std::string& error);

}  // namespace engine
