#pragma once
// Links in the browser: a new tab with window.open(..., "noopener"), so the opened page gets no
// handle on the game's page. Only http(s) reaches it (UrlOpener checks first). Browsers let a
// page open a tab only shortly after a tap, which is when the game asks.
#include "platform/device/url_opener.h"

namespace engine {

class WebUrlOpener : public UrlOpener {
 protected:
  bool open_web(const std::string& url) override;
};

}  // namespace engine
