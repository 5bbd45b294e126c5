/*
 * Writes a file by filling a dot-named neighbour and renaming it over the target, and reads a file
 * back into memory up to a size limit. The writer runs in a fixed order: create, write, flush the
 * data, rename, flush the folder. A failure before the rename removes the neighbour and leaves the
 * target as it was. Errors come back as text built from errno.
 */
#include "platform/storage/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace engine {
namespace {

// Reads errno at the moment of the call, so it must run before any close or unlink that could
// change it.
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// One write may take only part of the bytes, so the loop goes on from `done` until all are out. An
// empty span succeeds without a write.
bool write_all(int fd, std::span<const std::uint8_t> bytes, std::string& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return error = errno_text("cannot write"), false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The rename itself lives in the folder: without this a power cut may bring back the old name.
void flush_folder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place here, so a folder that cannot be opened is not reported as a
  // failed write.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool write_file_whole(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::string& error) {
  const std::filesystem::path target(path);
  // The aside file begins with a dot, which no name the program keeps does, so it never meets one.
  std::random_device random;
  // It has to share the target's folder, because rename cannot cross file systems.
  const std::filesystem::path aside =
      target.parent_path() /
      ("." + target.filename().string() + ".part" + std::to_string(random() % 1000000));
  // O_EXCL makes the call fail when the name is already taken, instead of writing into another
  // file.
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return error = errno_text("cannot create"), false;
  if (!write_all(fd, bytes, error)) {
    ::close(fd);
    ::unlink(aside.c_str());
    return false;
  }
  const bool flushed = ::fsync(fd) == 0;
  // Kept now because close may overwrite errno before the message is built.
  const int flush_errno = errno;
  ::close(fd);
  if (!flushed) {
    error = std::string("cannot flush: ") + std::strerror(flush_errno);
    ::unlink(aside.c_str());
    return false;
  }
  if (::rename(aside.c_str(), target.c_str()) != 0) {
    error = errno_text("cannot rename into place");
    ::unlink(aside.c_str());
    return false;
  }
  flush_folder(target.parent_path());
  return true;
}

bool write_file_whole(const std::string& path, const std::string& text, std::string& error) {
  return write_file_whole(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

std::optional<std::vector<std::uint8_t>> read_file_bounded(const std::string& path,
                                                           std::size_t max_bytes,
                                                           std::string& error) {
  // O_NOFOLLOW: a link planted in the folder cannot make us read from elsewhere.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return error = errno_text("cannot open"), std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno_text("cannot read");
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // Checked before the insert, so `bytes` never exceeds the limit. A file of exactly `max_bytes`
    // passes.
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

}  // namespace engine
