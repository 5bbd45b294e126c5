#pragma once
// The browser build's late content: the files named in the list the first download carries
// (/late_files.json) come after it, fetched by the page (platform/web/page_runtime.js) and
// written into the file system whole. A file counts as arriving while it is listed and absent.
#include <memory>
#include <set>
#include <string>

#include "platform/storage/late_content.h"

namespace engine {

class WebLateContent : public LateContent {
 public:
  explicit WebLateContent(std::set<std::string> files) : files_(std::move(files)) {}
  bool arriving(const std::string& path) const override;
  void want(const std::string& path, bool player_waits) override;
  /// Starts fetching the files still to come (after the first frame).
  static void start_fetching();

 private:
  std::set<std::string> files_;
};

/// Reads the list; a missing or broken list means every file is already here (with a warning
/// for a broken one).
std::unique_ptr<WebLateContent> open_web_late_content(const std::string& list_path);

}  // namespace engine
