/*
 * Passes a web address to SDL for the desktop to open, and turns SDL's status code into a bool,
 * with a log line either way.
 */
#include "platform/sdl/sdl_url_opener.h"

#include <SDL.h>

#include "platform/core/log.h"

namespace engine {
namespace {

class SdlUrlOpener final : public UrlOpener {
 protected:
  bool open_web(const std::string& url) override {
    if (SDL_OpenURL(url.c_str()) != 0) {
      log_error(std::string("device: cannot open the page: ") + SDL_GetError());
      return false;
    }
    log_info("device: opened " + url);
    return true;
  }
};

}  // namespace

std::unique_ptr<UrlOpener> make_sdl_url_opener() { return std::make_unique<SdlUrlOpener>(); }

}  // namespace engine
