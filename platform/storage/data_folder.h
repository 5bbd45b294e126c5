#pragma once
// The app's persistent data folder, seen as a flat set of plain file names. Names may come from
// outside (a server's answer), so the folder itself refuses any name that could reach another
// place or one of the program's own files: what is written always lands directly inside it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class DataFolder : public Engine::ServiceBase {
 public:
  ~DataFolder() override = default;

  /// Empty when `name` may be a file here; else why not. Refused: empty, "." or "..", a leading
  /// dot, '/' or '\\', NUL or other control characters, more than 128 bytes, and the names the
  /// program keeps for itself (its store, its logs).
  std::string refusal(std::string_view name) const;
  bool is_plain_name(std::string_view name) const { return refusal(name).empty(); }

  /// Whether a regular file of that name exists (false for a refused name).
  bool exists(const std::string& name);
  /// The file's bytes; nullopt with `error` set when refused, missing, unreadable or longer than
  /// `max_bytes`.
  std::optional<std::vector<std::uint8_t>> read(const std::string& name, std::size_t max_bytes,
                                                std::string& error);
  /// Replaces the file as a whole: the bytes are written aside, flushed, then renamed over the
  /// old file, so a reader (or a crash) sees either the old bytes or the new ones.
  bool write_replacing(const std::string& name, std::span<const std::uint8_t> bytes,
                       std::string& error);
  /// Where the file lives, for log lines.
  virtual std::string path_of(const std::string& name) const = 0;

 protected:
  explicit DataFolder(std::vector<std::string> reserved) : reserved_(std::move(reserved)) {}
  // Called only with names that passed refusal().
  virtual bool exists_checked(const std::string& name) = 0;
  virtual std::optional<std::vector<std::uint8_t>> read_checked(const std::string& name,
                                                                std::size_t max_bytes,
                                                                std::string& error) = 0;
  virtual bool write_checked(const std::string& name, std::span<const std::uint8_t> bytes,
                             std::string& error) = 0;

 private:
  std::vector<std::string> reserved_;
};

/// A folder on the local file system (the desktop's per-user data folder). `reserved`: file
/// names the program itself keeps there; one ending in '*' keeps every name it begins.
std::unique_ptr<DataFolder> open_local_data_folder(const std::string& dir,
                                                   std::vector<std::string> reserved);

}  // namespace engine
