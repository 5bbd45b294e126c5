#include "platform/storage/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>

#include "platform/storage/whole_file.h"

namespace engine {

namespace {
constexpr std::size_t kMaxNameBytes = 128;
}

std::string DataFolder::refusal(std::string_view name) const {
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return "the name is a folder reference";
  if (name.front() == '.') return "the name begins with a dot";
  if (name.size() > kMaxNameBytes) return "the name is longer than 128 bytes";
  for (char c : name) {
    if (c == '/' || c == '\\') return "the name holds a path separator";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return "the name holds a control character";
  }
  // An entry ending in '*' keeps every name that begins with the rest (a file and its copies).
  for (const std::string& kept : reserved_) {
    const bool prefix = !kept.empty() && kept.back() == '*';
    if (prefix
            ? name.substr(0, kept.size() - 1) == std::string_view(kept).substr(0, kept.size() - 1)
            : name == kept)
      return "the name is one of the program's own files";
  }
  return {};
}

bool DataFolder::exists(const std::string& name) {
  return is_plain_name(name) && exists_checked(name);
}

std::optional<std::vector<std::uint8_t>> DataFolder::read(const std::string& name,
                                                          std::size_t max_bytes,
                                                          std::string& error) {
  if (std::string why = refusal(name); !why.empty()) return error = why, std::nullopt;
  return read_checked(name, max_bytes, error);
}

bool DataFolder::write_replacing(const std::string& name, std::span<const std::uint8_t> bytes,
                                 std::string& error) {
  if (std::string why = refusal(name); !why.empty()) return error = why, false;
  return write_checked(name, bytes, error);
}

bool DataFolder::remove(const std::string& name, std::string& error) {
  if (std::string why = refusal(name); !why.empty()) return error = why, false;
  return remove_checked(name, error);
}

namespace {

class LocalDataFolder final : public DataFolder {
 public:
  LocalDataFolder(std::string dir, std::vector<std::string> reserved)
      : DataFolder(std::move(reserved)), dir_(std::move(dir)) {}

  std::string path_of(const std::string& name) const override { return dir_ + "/" + name; }

 protected:
  bool exists_checked(const std::string& name) override {
    struct stat st {};
    return ::lstat(path_of(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  std::optional<std::vector<std::uint8_t>> read_checked(const std::string& name,
                                                        std::size_t max_bytes,
                                                        std::string& error) override {
    return read_file_bounded(path_of(name), max_bytes, error);
  }

  bool write_checked(const std::string& name, std::span<const std::uint8_t> bytes,
                     std::string& error) override {
    return write_file_whole(path_of(name), bytes, error);
  }

  bool remove_checked(const std::string& name, std::string& error) override {
    if (::unlink(path_of(name).c_str()) == 0 || errno == ENOENT) return true;
    return error = std::string("cannot delete: ") + std::strerror(errno), false;
  }

 private:
  std::string dir_;
};

}  // namespace

std::unique_ptr<DataFolder> open_local_data_folder(const std::string& dir,
                                                   std::vector<std::string> reserved) {
  return std::make_unique<LocalDataFolder>(dir, std::move(reserved));
}

}  // namespace engine
