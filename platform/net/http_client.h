#pragma once
// The platform's HTTP client: GET requests that finish later, on the main loop. A backend does
// the transfer off the main loop (a worker thread on the desktop, the browser's fetch on the
// web) and hands the finished answer over in poll(), so game code only ever sees a result whose
// `done` turned true between two frames. Only http and https are ever fetched.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

/// What one request may cost. Every backend enforces these.
struct HttpLimits {
  /// Seconds to reach the server.
  double connect_timeout_seconds = 5.0;
  /// Seconds for the whole request, redirects included (a server that stalls ends here).
  double total_timeout_seconds = 15.0;
  /// Bytes of body; a longer answer fails instead of being cut.
  std::size_t max_body_bytes = 256 * 1024;
  /// Redirects followed, each only to http or https.
  int max_redirects = 3;
};

/// One request's outcome. `done` turns true in a later poll; then `error` is empty on success.
struct HttpResult {
  bool done = false;
  /// Empty when a 2xx answer arrived whole; else why not ("HTTP 500", "timed out", ...).
  std::string error;
  long status = 0;
  std::vector<std::uint8_t> body;

  bool ok() const { return done && error.empty(); }
  std::string text() const { return std::string(body.begin(), body.end()); }
};

class HttpClient : public Engine::ServiceBase {
 public:
  ~HttpClient() override = default;
  /// Starts a GET. A URL that is not http(s) fails at once (still reported through poll).
  std::shared_ptr<const HttpResult> get(const std::string& url, const HttpLimits& limits);

 protected:
  /// A backend starts the transfer; `url` is already known to be http(s).
  virtual std::shared_ptr<const HttpResult> start_get(const std::string& url,
                                                      const HttpLimits& limits) = 0;
  /// For refusals made before any transfer: finished in the next poll like any other.
  std::vector<std::shared_ptr<HttpResult>> refused_;
  /// Backends call this from their poll().
  void finish_refused();
};

/// True for "http://host..." and "https://host..." (case-insensitive scheme, a host present,
/// no control characters or spaces anywhere).
bool is_web_url(std::string_view url);

}  // namespace engine
