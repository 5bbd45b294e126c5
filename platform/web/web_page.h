#pragma once
// The browser page as the game's window: a WebGL2 context on the page's canvas, which fills the
// screen at the device pixel ratio (at most the ratio the frame budget allows), and the page's
// touches, mouse, keys and visibility turned into WindowEvents. Touch first: the first finger down
// is the pointer until it lifts; the others are ignored, and neither the page nor the browser
// scrolls or zooms under them.
#include <deque>
#include <string>

#include <glm/glm.hpp>

#include "platform/input/window_event.h"

namespace engine {

class WebPage {
 public:
  /// `canvas` is a CSS selector ("#canvas").
  explicit WebPage(std::string canvas = "#canvas");
  ~WebPage();
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  /// Makes the WebGL2 context current and starts listening. False with a "window:" line when
  /// the browser has no WebGL2.
  bool open();
  bool is_open() const { return context_ != 0; }

  /// The next pending event; false when there are none left this frame. Also notices a new
  /// canvas size (rotation, a resized window) and reports it as Resized.
  bool poll(WindowEvent& event);
  /// Size of the drawing buffer in pixels (the renderer's viewport).
  glm::ivec2 drawable_size() const { return size_; }
  /// Pixels drawn per CSS pixel: `ratio`, but never more than the device's own ratio; the next
  /// poll resizes the canvas (and reports Resized) when that changes its size.
  void set_render_ratio(double ratio) { wanted_ratio_ = ratio; }
  /// The device's pixels per CSS pixel.
  double device_ratio() const;
  /// The screen's safe-area insets (CSS env(safe-area-inset-*)) in drawing-buffer pixels:
  /// top, right, bottom, left. Read again whenever the canvas changes size (a rotation).
  glm::vec4 safe_insets() const { return insets_; }

  // Called by the page's event handlers (they only see the public side).
  void push(const WindowEvent& event) { events_.push_back(event); }
  glm::vec2 to_pixels(double css_x, double css_y) const;
  bool pointer_down = false;
  bool touch_down = false;
  int touch_id = -1;
  bool hidden = false;

 private:
  void fit_canvas();

  std::string canvas_;
  int context_ = 0;
  glm::ivec2 size_{0};
  glm::vec4 insets_{0.0f};
  glm::dvec2 css_size_{0.0};
  double ratio_ = 1.0;
  double wanted_ratio_ = 2.0;
  std::deque<WindowEvent> events_;
};

}  // namespace engine
