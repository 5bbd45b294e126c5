/*
 * Screens each address before any transfer: get() passes a web URL to the backend's start_get()
 * and parks a failed result in refused_ for the rest. A backend's poll() calls finish_refused(),
 * so a refusal also turns done only later.
 */
#include "platform/net/http_client.h"

#include <cctype>

#include "platform/core/log.h"

namespace engine {

bool is_web_url(std::string_view url) {
  std::size_t rest = 0;
  auto starts = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    rest = scheme.size();
    return true;
  };
  if (!starts("http://") && !starts("https://")) return false;
  if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
  // Without the cast, bytes above 0x7f could be negative and count as control characters.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  return true;
}

std::shared_ptr<const HttpResult> HttpClient::get(const std::string& url,
                                                  const HttpLimits& limits) {
  if (!is_web_url(url)) {
    auto refused = std::make_shared<HttpResult>();
    refused->error = "only http and https addresses are fetched";
    log_warning("net: refused to fetch a non-web address");
    refused_.push_back(refused);
    return refused;
  }
  return start_get(url, limits);
}

void HttpClient::finish_refused() {
  for (auto& r : refused_) r->done = true;
  refused_.clear();
}

}  // namespace engine
