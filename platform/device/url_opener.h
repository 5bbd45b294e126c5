#pragma once
// Opening a page in the browser or the store app. Addresses come from a server, so only http
// and https are ever passed on: `javascript:`, `file:`, `intent:`, a bare path and the like are
// refused with a log line. No backend goes through a shell.
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class UrlOpener : public Engine::ServiceBase {
 public:
  ~UrlOpener() override = default;
  /// True when the address was handed to the platform.
  bool open(const std::string& url);

 protected:
  /// Called only with an http(s) address.
  virtual bool open_web(const std::string& url) = 0;
};

/// For tests and headless runs: remembers what would have been opened.
class RecordingUrlOpener : public UrlOpener {
 public:
  std::vector<std::string> opened;

 protected:
  bool open_web(const std::string& url) override;
};

}  // namespace engine
