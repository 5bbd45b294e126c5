#pragma once
// The small window the drawing tests draw into: no smooth edges, no vsync.
#include <string>

#include "platform/sdl/sdl_window.h"

namespace engine::test_support {

/// Opens `window` at `width` x `height` pixels and keeps the GL driver loaded (see
/// keep_libraries_loaded). Empty when it is open, else why not, for GTEST_SKIP.
std::string open_test_window(SdlWindow& window, int width, int height);

}  // namespace engine::test_support
