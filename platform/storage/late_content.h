#pragma once
// Content files that are known but may not have arrived yet. The browser build ships what the
// start screen and the first map need in its first download and fetches the rest (most maps,
// the music, the skin pictures) afterwards; code that reads such a file asks here first, and
// while it is still on its way waits for it (or draws without it) instead of calling it missing.
// Without this service (the desktop) every content file is simply there.
#include <string>

#include "platform/core/engine.h"

namespace engine {

class LateContent : public Engine::ServiceBase {
 public:
  ~LateContent() override = default;
  /// True while `path` (a full content path, as Engine::content_path gives) is known to be
  /// coming but cannot be read yet.
  virtual bool arriving(const std::string& path) const = 0;
  /// Asks for `path` before the other files still to come. `player_waits`: nothing goes on
  /// without it (a map), so the platform shows that it is loading.
  virtual void want(const std::string& path, bool player_waits) = 0;
};

enum class Want { Nothing, First, PlayerWaits };

/// True when `path` is still arriving on this platform (false without the service); it is
/// also asked for as `want` says.
bool content_arriving(const Engine& engine, const std::string& path, Want want);

}  // namespace engine
