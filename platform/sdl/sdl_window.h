#pragma once
// The desktop window: a portrait, resizable, high-DPI aware SDL2 window with a GL 3.3 core
// context, and its events boiled down to what the game uses (quit, resize, Esc, pointer).
#include <string>

#include <glm/glm.hpp>

#include "platform/input/window_event.h"

struct SDL_Window;

namespace engine {

struct WindowOptions {
  std::string title = "Quiverfall";
  /// Window size in screen points (pixels on a normal screen; more pixels on high-DPI ones).
  int width = 540;
  int height = 960;
  bool resizable = true;
  bool fullscreen = false;
  /// Samples per pixel for smooth edges; 0 or 1 for none. Falls back to none if refused.
  int msaa_samples = 4;
  /// Smooth edges: Auto leaves them off where GL draws in software (llvmpipe, softpipe,
  /// SwiftShader), where they cost about half of every frame; the UI is sharp either way.
  enum class Antialias { Auto, Off, On };
  Antialias antialias = Antialias::Auto;
  bool vsync = true;
  /// Toggle fullscreen on F11 inside poll() (the event is still reported).
  bool f11_toggles_fullscreen = true;
};

class SdlWindow {
 public:
  SdlWindow() = default;
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  /// Opens the window and makes its GL context current. False with a "window:" line saying why
  /// (no display, no GL 3.3) and nothing left open; never aborts.
  bool open(const WindowOptions& options = {});
  void close();
  bool is_open() const { return window_ != nullptr; }

  /// The next pending event; false when there are none left this frame.
  bool poll(WindowEvent& event);
  /// Shows what was drawn.
  void swap();
  void set_fullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  /// Whether the window's pixels are multisampled (smooth edges).
  bool antialiased() const { return samples_ > 1; }
  /// Size of the GL drawable in pixels (the renderer's viewport).
  glm::ivec2 drawable_size() const;
  /// Size in screen points (what the desktop calls the window size).
  glm::ivec2 window_size() const;

 private:
  glm::vec2 to_pixels(int x, int y) const;
  /// A window with `flags` and a GL 3.3 context, `samples` per pixel; false with nothing left.
  bool create_window(const WindowOptions& options, unsigned flags, int samples);
  void destroy_window();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
  bool f11_toggles_ = true;
  bool video_started_ = false;
  bool pointer_down_ = false;
  int samples_ = 0;
};

}  // namespace engine
