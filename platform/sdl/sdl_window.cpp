/*
 * Opens an SDL window with a GL context and turns SDL's event queue into WindowEvents. open()
 * starts the video subsystem, then tries up to three set-ups through create_window() until one
 * gives a context. The handles double as state: while window_ is null, the size queries give zero
 * and poll(), swap() and set_fullscreen() do nothing. poll() converts pointer positions to
 * drawable pixels, the unit resize events also use. close() undoes open() and may be called at any
 * time.
 */
#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <string>

#include "platform/core/log.h"

namespace engine {

SdlWindow::~SdlWindow() { close(); }

namespace {

// Whether the current context draws on the CPU: there every sample of every pixel costs.
bool software_gl() {
  using GetString = const unsigned char* (*)(unsigned);
  // Looked up at run time through SDL, so this code needs no GL header or link. It needs a current
  // context; without a function or a name the answer is false, as for hardware.
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = get ? get(kGlRenderer) : nullptr;
  if (!name) return false;
  const std::string renderer(reinterpret_cast<const char*>(name));
  // A substring is enough, since drivers add details: "llvmpipe (LLVM ...)" matches the first
  // entry.
  for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
    if (renderer.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace

bool SdlWindow::open(const WindowOptions& options) {
  close();
  // A finger also moves the mouse in SDL; take the pointer from mouse events only, so that a tap
  // is not seen twice, and keep the mouse from inventing touches.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // poll() has no case for finger events, so a touch reaches the game only as the mouse event SDL
  // makes from it.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log_error(std::string("window: no video (is there a display? try xvfb-run): ") +
              SDL_GetError());
    return false;
  }
  // Set as soon as the subsystem runs, so close() shuts it down even when no window could be made.
  video_started_ = true;

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

  // Smooth edges where they are cheap. Auto first opens a hidden window without them and asks
  // the driver what it is: on software GL, where they cost about half of every frame, that window
  // is shown and kept, so that a start opens one window and one context, not two. Elsewhere it
  // makes way for a multisampled one; a driver that refuses those gets a window without.
  using Antialias = WindowOptions::Antialias;
  // With Auto and 4 samples, the tries are hidden with 0, then 4, then 0. With On the hidden one
  // is skipped; with Off, or 0 or 1 samples, only the last is made.
  const int wanted = options.antialias == Antialias::Off ? 0 : options.msaa_samples;
  bool settled = false;
  if (options.antialias == Antialias::Auto && wanted > 1 &&
      create_window(options, flags | SDL_WINDOW_HIDDEN, 0)) {
    if (software_gl()) {
      log_info("window: software GL, so no smooth edges (--antialias on asks for them)");
      SDL_ShowWindow(window_);
      settled = true;
    } else {
      // The sample count is fixed when a window is created, so the hidden one cannot be upgraded
      // in place.
      destroy_window();
    }
  }
  if (!settled && wanted > 1) settled = create_window(options, flags, wanted);
  if (!settled) settled = create_window(options, flags, 0);
  if (!settled) {
    log_error(std::string("window: cannot get an OpenGL 3.3 core context: ") + SDL_GetError());
    close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  if (options.vsync && SDL_GL_SetSwapInterval(1) != 0)
    log_debug(std::string("window: no vsync here (") + SDL_GetError() + ")");
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  fullscreen_ = options.fullscreen;
  f11_toggles_ = options.f11_toggles_fullscreen;
  // A press still held when an earlier window closed would otherwise make poll() ignore the next
  // one.
  pointer_down_ = false;
  const glm::ivec2 px = drawable_size();
  log_info("window: " + std::to_string(px.x) + "x" + std::to_string(px.y) + " pixels");
  return true;
}

bool SdlWindow::create_window(const WindowOptions& options, unsigned flags, int samples) {
  // GL attributes are global to SDL and read when the window and context are created. They must be
  // set before SDL_CreateWindow, and the reset clears what an earlier try left.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, flags);
  if (window_) context_ = SDL_GL_CreateContext(window_);
  // Covers both failures: with no window, context_ is still null from the destroy_window() that
  // came before.
  if (!context_) {
    destroy_window();
    return false;
  }
  samples_ = samples;
  return true;
}

// The context goes before the window it draws to. Nulling both handles makes a second call
// harmless and lets create_window() start afresh.
void SdlWindow::destroy_window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
  samples_ = 0;
}

void SdlWindow::close() {
  destroy_window();
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started_ = false;
}

glm::ivec2 SdlWindow::drawable_size() const {
  if (!window_) return {0, 0};
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 SdlWindow::window_size() const {
  if (!window_) return {0, 0};
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

// Mouse events come in screen points. On a window 540 points and 1080 pixels wide, x = 100 becomes
// 200. A zero-sized or closed window would divide by zero, so the position is returned unscaled.
glm::vec2 SdlWindow::to_pixels(int x, int y) const {
  const glm::ivec2 points = window_size(), pixels = drawable_size();
  if (points.x <= 0 || points.y <= 0) return {static_cast<float>(x), static_cast<float>(y)};
  return {static_cast<float>(x) * static_cast<float>(pixels.x) / static_cast<float>(points.x),
          static_cast<float>(y) * static_cast<float>(pixels.y) / static_cast<float>(points.y)};
}

void SdlWindow::set_fullscreen(bool on) {
  if (!window_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log_warning(std::string("window: cannot change fullscreen: ") + SDL_GetError());
    return;
  }
  // Reached only after SDL accepted the change, so the next F11 toggles from the real state.
  fullscreen_ = on;
}

void SdlWindow::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

bool SdlWindow::poll(WindowEvent& out) {
  if (!window_) return false;
  SDL_Event e;
  // Events the game has no use for are swallowed here and the loop goes on; the first useful one
  // ends the call, and the rest stay queued.
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        out = {WindowEvent::Quit};
        return true;
      case SDL_APP_WILLENTERBACKGROUND:
        out = {WindowEvent::Paused};
        return true;
      case SDL_APP_DIDENTERFOREGROUND:
        out = {WindowEvent::Resumed};
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          out = {WindowEvent::Resized};
          out.size = drawable_size();
          return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          out = {WindowEvent::Paused};
          return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
          out = {WindowEvent::Resumed};
          return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          out = {WindowEvent::Quit};
          return true;
        }
        break;
      case SDL_KEYDOWN:
        // Holding F11 would otherwise flip fullscreen back and forth at the key repeat rate.
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
          out = {WindowEvent::KeyEscape};
          return true;
        }
        if (e.key.keysym.sym == SDLK_F11) {
          if (f11_toggles_) set_fullscreen(!fullscreen_);
          out = {WindowEvent::KeyFullscreen};
          return true;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        // pointer_down_ makes PointerDown and PointerUp strictly alternate: a second press while
        // one is held, or a release without a press, is dropped.
        if (e.button.button != SDL_BUTTON_LEFT || pointer_down_) break;
        pointer_down_ = true;
        out = {WindowEvent::PointerDown, to_pixels(e.button.x, e.button.y)};
        return true;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT || !pointer_down_) break;
        pointer_down_ = false;
        out = {WindowEvent::PointerUp, to_pixels(e.button.x, e.button.y)};
        return true;
      // Moves are reported with or without a button held.
      case SDL_MOUSEMOTION:
        out = {WindowEvent::PointerMove, to_pixels(e.motion.x, e.motion.y)};
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace engine
