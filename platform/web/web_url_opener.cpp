/*
 * Opens a link by logging it and handing it to the page's window.open.
 */
#include "platform/web/web_url_opener.h"

#include <emscripten.h>

#include "platform/core/log.h"

// clang-format off
EM_JS(void, qf_open_tab, (const char* url), {
  window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});
// clang-format on

namespace engine {

bool WebUrlOpener::open_web(const std::string& url) {
  log_info("device: opening " + url + " in a new tab");
  qf_open_tab(url.c_str());
  // With noopener, window.open returns null even on success, so true means only that the tab was
  // asked for.
  return true;
}

}  // namespace engine
