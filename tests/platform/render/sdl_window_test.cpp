// The window: a clear refusal where no video can be had, and the pointer events' routing.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/input/window_pointer.h"
#include "platform/render/keep_libraries_loaded.h"
#include "platform/sdl/sdl_window.h"

namespace engine {
namespace {

TEST(SdlWindow, WithoutVideoOpenFailsCleanlyWithAReason) {
  const char* old = std::getenv("SDL_VIDEODRIVER");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  std::vector<std::string> errors;
  // The sink writes into the local `errors`, so it has to be swapped out again before this test
  // returns.
  LogSink previous = set_log_sink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) errors.emplace_back(line);
  });
  SdlWindow window;
  EXPECT_FALSE(window.open());
  EXPECT_FALSE(window.is_open());
  WindowEvent e;
  EXPECT_FALSE(window.poll(e));
  EXPECT_EQ(window.drawable_size(), glm::ivec2(0, 0));
  window.swap();  // harmless
  set_log_sink(previous);
  if (old)
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
  // ASSERT_EQ leaves the test at once on failure, so it comes after the log sink and the
  // environment are restored; otherwise later tests would inherit both.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("window: ", 0), 0u) << errors[0];
}

TEST(SdlWindow, OpensAPortraitWindowWithAGlContext) {
  // Either variable is enough to go on, as SDL_VIDEODRIVER can name a driver that needs no X
  // display.
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "no display";
  SdlWindow window;
  WindowOptions options;
  options.vsync = false;
  if (!window.open(options)) GTEST_SKIP() << "no window can be opened here";
  test_support::keep_libraries_loaded();
  EXPECT_TRUE(window.is_open());
  const glm::ivec2 px = window.drawable_size();
  EXPECT_GE(px.x, 540);
  // Cross-multiplied to stay exact in integers: 540 x 960 gives 8640 on both sides, and a larger
  // drawable passes if it keeps the shape.
  EXPECT_EQ(px.x * 16, px.y * 9) << "portrait 9:16";
  window.swap();
  window.close();
  EXPECT_FALSE(window.is_open());
}

TEST(WindowPointer, PointerEventsDriveTheEnginePointer) {
  ScriptedPointer pointer(540, 960);
  WindowEvent down{WindowEvent::PointerDown, {100, 60}};
  EXPECT_TRUE(route_pointer_event(down, pointer));
  pointer.begin_frame();
  EXPECT_TRUE(pointer.pressed_this_frame());
  // The y axis is flipped against the height of 960: 960 - 60 = 900.
  EXPECT_EQ(pointer.position(), glm::vec3(100, 900, 0))
      << "window pixels are top-left, the pointer's bottom-left";
  EXPECT_TRUE(route_pointer_event({WindowEvent::PointerMove, {200, 60}}, pointer));
  // Move and release are routed before the same begin_frame, so the position checked is the
  // release's: 960 - 70 = 890.
  EXPECT_TRUE(route_pointer_event({WindowEvent::PointerUp, {220, 70}}, pointer));
  pointer.begin_frame();
  EXPECT_TRUE(pointer.released_this_frame());
  EXPECT_EQ(pointer.position(), glm::vec3(220, 890, 0));
  WindowEvent resized{WindowEvent::Resized};
  resized.size = {1080, 1920};
  EXPECT_TRUE(route_pointer_event(resized, pointer));
  EXPECT_EQ(pointer.screen_height(), 1920);
  // False means the event was not one for the pointer, leaving it to the caller.
  EXPECT_FALSE(route_pointer_event({WindowEvent::KeyEscape}, pointer));
}

}  // namespace
}  // namespace engine
