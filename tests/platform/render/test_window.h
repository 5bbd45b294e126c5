#pragma once
// The small window the drawing tests draw into: no smooth edges, no vsync.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/sdl/sdl_window.h"

namespace engine::test_support {

/// Opens `window` at `width` x `height` pixels and keeps the GL driver loaded (see
/// keep_libraries_loaded). Empty when it is open, else why not, for GTEST_SKIP.
std::string open_test_window(SdlWindow& window, int width, int height);

/// The drawing tests' view over the window: from (0, 1, -10) towards (0, 1, 0), 50°.
CameraView test_camera(const SdlWindow& window);

/// One frame over the test camera's view with what `draw` adds (UI, mostly), read back: RGBA
/// rows from the top; empty (with a test failure) when it cannot be read.
std::vector<std::uint8_t> draw_and_read(Renderer& renderer, const SdlWindow& window,
                                        const std::function<void()>& draw);

}  // namespace engine::test_support
