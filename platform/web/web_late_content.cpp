/*
 * Tells which listed files have yet to appear in the file system and asks the page to fetch them.
 * The list is read once, into a set that stays the same; whether a file is here is checked anew on
 * each call, so the page need not report back.
 */
#include "platform/web/web_late_content.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"

// clang-format off
EM_JS(void, qf_late_want, (const char* path, int player_waits), {
  Module.qfLate.want(UTF8ToString(path), player_waits !== 0);
});
EM_JS(void, qf_late_start, (), { Module.qfLate.start(); });
// clang-format on

namespace engine {

bool WebLateContent::arriving(const std::string& path) const {
  if (!files_.count(path)) return false;
  struct stat st {};
  // Only a regular file counts as here; a listed path that is a directory still counts as
  // arriving.
  return ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
}

void WebLateContent::want(const std::string& path, bool player_waits) {
  if (arriving(path)) qf_late_want(path.c_str(), player_waits ? 1 : 0);
}

void WebLateContent::start_fetching() { qf_late_start(); }

std::unique_ptr<WebLateContent> open_web_late_content(const std::string& list_path) {
  std::set<std::string> files;
  std::ifstream in(list_path, std::ios::binary);
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    // The false turns exceptions off: broken text gives a discarded value, which is no array and
    // so ends in the warning.
    const nlohmann::json list = nlohmann::json::parse(text.str(), nullptr, false);
    if (!list.is_array())
      log_warning("content: " + list_path + " is not a list; nothing comes late");
    else
      for (const auto& entry : list)
        if (entry.is_object() && entry.contains("path") && entry["path"].is_string())
          files.insert(entry["path"].get<std::string>());
  }
  log_info("content: " + std::to_string(files.size()) + " files come after the first frame");
  return std::make_unique<WebLateContent>(std::move(files));
}

}  // namespace engine
