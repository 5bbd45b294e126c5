#pragma once
// The desktop GIF decoder on giflib. Kept apart from gif_decoder.h so that no giflib header
// reaches the rest of the program and a build without giflib can leave it out.
#include <memory>

#include "platform/gif/gif_decoder.h"

namespace engine {

std::unique_ptr<GifDecoder> make_giflib_decoder();

}  // namespace engine
