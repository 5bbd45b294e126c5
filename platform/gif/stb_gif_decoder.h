#pragma once
// A GIF decoder on stb_image's GIF loader, for the browser build (no giflib there). stb decodes
// a whole file in one call, so the file's blocks are walked first, without decoding, and a
// picture that breaks a cap is refused before stb allocates anything for it.
#include <memory>

#include "platform/gif/gif_decoder.h"

namespace engine {

std::unique_ptr<GifDecoder> make_stb_gif_decoder();

}  // namespace engine
