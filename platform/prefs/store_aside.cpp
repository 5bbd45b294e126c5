#include "platform/prefs/store_aside.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

// "<store>.damaged-20261226-083000", with "-2", "-3"... when a store was set aside that second.
std::string free_aside_name(const std::string& store_path) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  const std::string base = store_path + ".damaged-" + stamp;
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    std::error_code ec;
    bool taken = fs::exists(name, ec);
    for (const char* side : kSideFiles) taken = taken || fs::exists(name + side, ec);
    if (!taken) return name;
  }
}

bool move(const std::string& from, const std::string& to, std::string& error) {
  std::error_code ec;
  if (!fs::exists(from, ec)) return true;
  // An empty side file (the log a clean close leaves) holds nothing to keep.
  if (to.ends_with("-wal") || to.ends_with("-journal"))
    if (fs::is_regular_file(from, ec) && fs::file_size(from, ec) == 0 && !ec)
      return fs::remove(from, ec), true;
  fs::rename(from, to, ec);
  if (ec) return error = "cannot move " + from + " to " + to + ": " + ec.message(), false;
  return true;
}

}  // namespace

std::string set_store_aside(const std::string& store_path, std::string& error) {
  const std::string aside = free_aside_name(store_path);
  // The journal first: moved without the store it could be replayed into a new one.
  for (const char* side : kSideFiles)
    if (!move(store_path + side, aside + side, error)) return {};
  if (!move(store_path, aside, error)) return {};
  return aside;
}

bool journal_is_garbage(const std::string& store_path) {
  std::ifstream in(store_path + "-wal", std::ios::binary);
  if (!in) return false;
  unsigned char head[4] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  const std::streamsize got = in.gcount();
  if (got == 0) return false;  // an empty log is what a clean checkpoint leaves
  // A log starts with 0x377f0682 or 0x377f0683, big-endian.
  return got < 4 || head[0] != 0x37 || head[1] != 0x7f || head[2] != 0x06 ||
         (head[3] != 0x82 && head[3] != 0x83);
}

std::string set_journal_aside(const std::string& store_path, std::string& error) {
  const std::string aside = free_aside_name(store_path);
  if (!move(store_path + "-wal", aside + "-wal", error)) return {};
  // The shared index describes the old log; SQLite builds a new one.
  if (!move(store_path + "-shm", aside + "-shm", error)) return {};
  return aside + "-wal";
}

}  // namespace engine
