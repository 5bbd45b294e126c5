#include "app/paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace KestrelQuiverfall {

std::string find_content_dir(const std::string& given, const char* argv0) {
  auto holds_game = [](const fs::path& dir) {
    std::error_code ec;
    return fs::exists(dir / "scenes" / "Start.json", ec);
  };
  if (!given.empty()) return holds_game(given) ? given : std::string();
  if (const char* env = std::getenv("QUIVERFALL_CONTENT"); env && holds_game(env)) return env;
  std::error_code ec;
  // Started through PATH, argv[0] is a bare name: the kernel knows where the program really is.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) exe = fs::weakly_canonical(fs::path(argv0 ? argv0 : ""), ec);
  // Beside the build (build/../content), beside the program, or where an install puts it
  // (bin/../share/quiverfall/content), so that an unpacked package runs from any folder.
  for (const fs::path& candidate :
       {exe.parent_path() / ".." / "content", exe.parent_path() / "content",
        exe.parent_path() / ".." / "share" / "quiverfall" / "content"})
    if (holds_game(candidate)) return fs::weakly_canonical(candidate, ec).string();
  const fs::path source = fs::path(QF_SOURCE_DIR) / "content";
  return holds_game(source) ? source.string() : std::string();
}

std::string default_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/quiverfall";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/quiverfall";
  return "quiverfall-data";
}

bool ensure_dir(const std::string& dir, std::string& error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    error = "cannot use the data folder " + dir + (ec ? ": " + ec.message() : "");
    return false;
  }
  return true;
}

}  // namespace KestrelQuiverfall
