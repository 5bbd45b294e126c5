#pragma once
// SDL's URL opener (the desktop's default browser), behind UrlOpener.
#include <memory>

#include "platform/device/url_opener.h"

namespace engine {

std::unique_ptr<UrlOpener> make_sdl_url_opener();

}  // namespace engine
