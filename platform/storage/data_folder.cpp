/*
 * Guards a flat folder of files by name and does the disk work with POSIX calls. The public
 * exists(), read() and write_replacing() put the name through refusal() first, and only an
 * accepted name reaches the *_checked methods of LocalDataFolder. Those rely on that check and
 * join the name to the folder path as it is. Failures come back as a false or empty result, with
 * the reason in `error` for reads and writes.
 */
#include "platform/storage/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace engine {

namespace {
// The refusal text below spells this number out, so change both together.
constexpr std::size_t kMaxNameBytes = 128;
}

std::string DataFolder::refusal(std::string_view name) const {
  // Must come first: front() below is undefined on an empty name.
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return "the name is a folder reference";
  if (name.front() == '.') return "the name begins with a dot";
  if (name.size() > kMaxNameBytes) return "the name is longer than 128 bytes";
  for (char c : name) {
    if (c == '/' || c == '\\') return "the name holds a path separator";
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as below 0x20;
    // the cast keeps accented names acceptable.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return "the name holds a control character";
  }
  // "session-*" keeps a whole family of names: the program's dated files.
  for (const std::string& kept : reserved_) {
    // For "session-*" the first 8 bytes are compared: "session-1" is refused, while "session" is
    // too short to match and passes. A lone "*" reserves every name.
    const bool family = !kept.empty() && kept.back() == '*';
    if (family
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

namespace {

class LocalDataFolder final : public DataFolder {
 public:
  LocalDataFolder(std::string dir, std::vector<std::string> reserved)
      : DataFolder(std::move(reserved)), dir_(std::move(dir)) {}

  std::string path_of(const std::string& name) const override { return dir_ + "/" + name; }

 protected:
  bool exists_checked(const std::string& name) override {
    struct stat st {};
    // lstat does not follow links, so a link counts as absent, in line with read_checked(), which
    // refuses to open one.
    return ::lstat(path_of(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  std::optional<std::vector<std::uint8_t>> read_checked(const std::string& name,
                                                        std::size_t max_bytes,
                                                        std::string& error) override {
    // O_NOFOLLOW: a link planted in the folder cannot make us read from elsewhere.
    const int fd = ::open(path_of(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return error = std::string("cannot open: ") + std::strerror(errno), std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // A signal interrupted the call before any byte was read, so it is simply repeated.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::string("cannot read: ") + std::strerror(errno);
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      // Tested before appending, so `bytes` never outgrows the limit. With a limit of 20000,
      // chunks of 16384 and 3616 pass, and one byte more fails.
      if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
        error = "the file is larger than " + std::to_string(max_bytes) + " bytes";
        ::close(fd);
        return std::nullopt;
      }
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
  }

  bool write_checked(const std::string& name, std::span<const std::uint8_t> bytes,
                     std::string& error) override {
    // The aside file begins with a dot, which no accepted name does, so it never meets one.
    std::random_device random;
    // The aside file sits in the same folder because rename() cannot cross file systems.
    const std::string aside = dir_ + "/." + name + ".part" + std::to_string(random() % 1000000);
    // O_EXCL makes a clash with an existing aside file an error instead of writing into it.
    const int fd =
        ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return error = std::string("cannot create: ") + std::strerror(errno), false;
    std::size_t done = 0;
    // write() may take fewer bytes than asked, so the loop resumes at `done`. An empty span skips
    // it and yields an empty file.
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::string("cannot write: ") + std::strerror(errno);
        ::close(fd);
        ::unlink(aside.c_str());
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that a crash cannot leave the final name on bytes that never
    // reached the disk.
    const bool flushed = ::fsync(fd) == 0;
    // Saved because close() may overwrite errno before the message is built.
    const int flush_errno = errno;
    ::close(fd);
    if (!flushed) {
      error = std::string("cannot flush: ") + std::strerror(flush_errno);
      ::unlink(aside.c_str());
      return false;
    }
    if (::rename(aside.c_str(), path_of(name).c_str()) != 0) {
      error = std::string("cannot rename into place: ") + std::strerror(errno);
      ::unlink(aside.c_str());
      return false;
    }
    return true;
  }

 private:
  std::string dir_;
};

}  // namespace

// Touches no disk: a missing folder shows only when a later call fails.
std::unique_ptr<DataFolder> open_local_data_folder(const std::string& dir,
                                                   std::vector<std::string> reserved) {
  return std::make_unique<LocalDataFolder>(dir, std::move(reserved));
}

}  // namespace engine
