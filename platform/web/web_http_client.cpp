/*
 * Runs GETs through the page's qfHttp object and copies the answers into the program's memory.
 * start_get keeps the request's id next to a shared result and returns at once; each poll asks
 * about the ids still running, fills in the results that are ready and forgets those jobs. The
 * caller holds the same HttpResult, so the answer appears there once done is set.
 */
#include "platform/web/web_http_client.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>
#include <vector>

// clang-format off
EM_JS(int, qf_http_start, (const char* url, double seconds, double max_bytes), {
  return Module.qfHttp.start(UTF8ToString(url), seconds, max_bytes);
});

// 0 while running; 1 when done (status, error text and body copied out, the request dropped).
EM_JS(int, qf_http_take, (int id, int* status, char** error, std::uint8_t** body, int* size), {
  const r = Module.qfHttp.get(id);
  if (!r || !r.done) return 0;
  HEAP32[status >> 2] = r.status;
  HEAP32[error >> 2] = 0;
  if (r.error) {
    // Length in UTF-8 bytes plus one for the closing zero: a two-byte letter alone gives 3. poll
    // frees this buffer and the body's.
    const n = lengthBytesUTF8(r.error) + 1;
    const text = _malloc(n);
    stringToUTF8(r.error, text, n);
    HEAP32[error >> 2] = text;
  }
  HEAP32[body >> 2] = 0;
  HEAP32[size >> 2] = 0;
  if (r.body && r.body.length) {
    const out = _malloc(r.body.length);
    HEAPU8.set(r.body, out);
    HEAP32[body >> 2] = out;
    HEAP32[size >> 2] = r.body.length;
  }
  Module.qfHttp.drop(id);
  return 1;
});

EM_JS(void, qf_http_drop, (int id), { Module.qfHttp.drop(id); });
// clang-format on

namespace engine {
namespace {

class WebHttpClient final : public HttpClient {
 public:
  ~WebHttpClient() override {
    for (auto& [id, result] : running_) qf_http_drop(id);
  }

  void poll() override {
    finish_refused();
    std::erase_if(running_, [](std::pair<int, std::shared_ptr<HttpResult>>& job) {
      int status = 0;
      char* error = nullptr;
      std::uint8_t* body = nullptr;
      int size = 0;
      // Still running: false keeps the job for the next poll, and the four out values stay as they
      // were.
      if (!qf_http_take(job.first, &status, &error, &body, &size)) return false;
      HttpResult& r = *job.second;
      r.status = status;
      if (error) r.error = error;
      // A body that came with an error is left out of the result, yet both buffers are freed
      // either way; free accepts null.
      if (r.error.empty() && body) r.body.assign(body, body + size);
      std::free(error);
      std::free(body);
      r.done = true;
      return true;
    });
  }

 protected:
  std::shared_ptr<const HttpResult> start_get(const std::string& url,
                                              const HttpLimits& limits) override {
    auto result = std::make_shared<HttpResult>();
    const double seconds = limits.total_timeout_seconds;
    const int id = qf_http_start(url.c_str(), seconds, static_cast<double>(limits.max_body_bytes));
    running_.emplace_back(id, result);
    return result;
  }

 private:
  std::vector<std::pair<int, std::shared_ptr<HttpResult>>> running_;
};

}  // namespace

std::unique_ptr<HttpClient> open_web_http_client() { return std::make_unique<WebHttpClient>(); }

}  // namespace engine
