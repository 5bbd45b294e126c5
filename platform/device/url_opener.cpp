#include "platform/device/url_opener.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/net/http_client.h"

namespace engine {

bool UrlOpener::open(const std::string& url) {
  if (!is_web_url(url)) {
    // The scheme alone is named: the rest of a refused address may be anything.
    const std::string scheme = url.substr(0, std::min<std::size_t>(url.find(':'), 16));
    log_warning("device: refused to open an address that is not http(s) (\"" +
                (url.find(':') == std::string::npos ? std::string("no scheme") : scheme) + "\")");
    return false;
  }
  return open_web(url);
}

bool RecordingUrlOpener::open_web(const std::string& url) {
  opened.push_back(url);
  log_info("device: would open " + url);
  return true;
}

}  // namespace engine
