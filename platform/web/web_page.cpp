/*
 * Turns browser callbacks into a queue of WindowEvents and keeps the canvas's pixel size in step
 * with its CSS size. open makes the context, sizes the canvas and only then registers the
 * handlers, which get the WebPage as their user pointer and push events to it. poll drains the
 * queue and looks for a new size once it is empty. Touch and mouse send the same pointer events;
 * flags on the page tell which of them is down.
 */
#include "platform/web/web_page.h"

#include <emscripten/em_asm.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace engine {
namespace {

WebPage& page_of(void* user) { return *static_cast<WebPage*>(user); }

// Returning true from a handler stops the browser's own reaction: no scroll, no pinch-zoom, no
// mouse events made up from the touch (which would count the tap twice).
EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* user) {
  WebPage& page = page_of(user);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    const glm::vec2 at =
        page.to_pixels(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      // With finger 5 down, a new finger 7 is skipped, and its moves and lift fail the touch_id
      // test below. If 5 lifts first, 7 does not take over; the next new touch does.
      if (page.touch_down) continue;
      page.touch_down = true;
      page.touch_id = t.identifier;
      page.push({WindowEvent::PointerDown, at});
    } else if (t.identifier == page.touch_id && page.touch_down) {
      if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        page.push({WindowEvent::PointerMove, at});
      } else {
        // Reached for touchcancel as well as touchend, so a touch the browser takes away still
        // releases the pointer.
        page.touch_down = false;
        page.touch_id = -1;
        page.push({WindowEvent::PointerUp, at});
      }
    }
  }
  return EM_TRUE;
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* user) {
  WebPage& page = page_of(user);
  const glm::vec2 at =
      page.to_pixels(static_cast<double>(e->targetX), static_cast<double>(e->targetY));
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (e->button != 0 || page.pointer_down || page.touch_down) return EM_FALSE;
      page.pointer_down = true;
      page.push({WindowEvent::PointerDown, at});
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      // This listener hears the whole window, so a release counts only after a press that was
      // taken on the canvas.
      if (e->button != 0 || !page.pointer_down) return EM_FALSE;
      page.pointer_down = false;
      page.push({WindowEvent::PointerUp, at});
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      if (page.touch_down) return EM_FALSE;
      page.push({WindowEvent::PointerMove, at});
      return EM_FALSE;
    default:
      return EM_FALSE;
  }
}

EM_BOOL on_key(int, const EmscriptenKeyboardEvent* e, void* user) {
  if (e->repeat) return EM_FALSE;
  const std::string key = e->key;
  if (key == "Escape" || key == "GoBack" || key == "BrowserBack") {
    page_of(user).push({WindowEvent::KeyEscape});
    return EM_TRUE;
  }
  return EM_FALSE;
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  WebPage& page = page_of(user);
  const bool hidden = e->hidden != 0;
  // Only a real change is pushed, so Paused and Resumed alternate.
  if (hidden == page.hidden) return EM_FALSE;
  page.hidden = hidden;
  page.push({hidden ? WindowEvent::Paused : WindowEvent::Resumed});
  return EM_FALSE;
}

}  // namespace

WebPage::WebPage(std::string canvas) : canvas_(std::move(canvas)) {}

WebPage::~WebPage() {
  // Without a context, open registered nothing. Otherwise the listeners go first, as they hold a
  // raw pointer to this page; the call removes every listener set through html5.h, not just these.
  if (!context_) return;
  emscripten_html5_remove_all_event_listeners();
  emscripten_webgl_destroy_context(context_);
}

bool WebPage::open() {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_TRUE;
  attributes.antialias = EM_TRUE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context(canvas_.c_str(), &attributes);
  if (context <= 0) {
    log_error("window: this browser has no WebGL2 (error " + std::to_string(context) + ")");
    return false;
  }
  context_ = static_cast<int>(context);
  emscripten_webgl_make_context_current(context);
  // Sets the ratio before any handler can use it in to_pixels. This first sizing queues no Resized
  // event.
  fit_canvas();

  const char* c = canvas_.c_str();
  emscripten_set_touchstart_callback(c, this, EM_TRUE, on_touch);
  emscripten_set_touchmove_callback(c, this, EM_TRUE, on_touch);
  emscripten_set_touchend_callback(c, this, EM_TRUE, on_touch);
  emscripten_set_touchcancel_callback(c, this, EM_TRUE, on_touch);
  emscripten_set_mousedown_callback(c, this, EM_TRUE, on_mouse);
  // Up and move on the whole page: a drag that leaves the canvas still ends.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_mouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_mouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_key);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, on_visibility);
  log_info("window: WebGL2 canvas " + std::to_string(size_.x) + "x" + std::to_string(size_.y) +
           " pixels");
  return true;
}

double WebPage::device_ratio() const {
  const double ratio = emscripten_get_device_pixel_ratio();
  return ratio > 0 ? ratio : 1.0;
}

glm::vec2 WebPage::to_pixels(double css_x, double css_y) const {
  return {static_cast<float>(css_x * ratio_), static_cast<float>(css_y * ratio_)};
}

void WebPage::fit_canvas() {
  double w = 0, h = 0;
  emscripten_get_element_css_size(canvas_.c_str(), &w, &h);
  const double device = device_ratio();
  // The lower bound min(1, device) never exceeds the upper one, as std::clamp requires. With 2
  // wanted, a device ratio of 3 gives 2 and 1.5 gives 1.5; at 0.8 both bounds are 0.8.
  const double ratio = std::clamp(wanted_ratio_, std::min(1.0, device), device);
  // The size_ test lets the first call through even if the CSS size is 0 by 0 and the ratio 1,
  // which equal the starting values.
  if (w == css_size_.x && h == css_size_.y && ratio == ratio_ && size_.x > 0) return;
  css_size_ = {w, h};
  ratio_ = ratio;
  // 390 CSS pixels at ratio 2 give 780. The floor of 1 keeps size_.x above 0, which marks the
  // canvas as sized.
  const int pw = std::max(1, static_cast<int>(std::lround(w * ratio_)));
  const int ph = std::max(1, static_cast<int>(std::lround(h * ratio_)));
  emscripten_set_canvas_element_size(canvas_.c_str(), pw, ph);
  // The page's #insets element is padded by the env() insets; without it there are none.
  for (int side = 0; side < 4; ++side) {
    const double css = EM_ASM_DOUBLE(
        {
          const probe = document.getElementById("insets");
          if (!probe) return 0;
          const style = getComputedStyle(probe);
          // No commas: the macro would split the code at them.
          const name = $0 == 0   ? "paddingTop"
                       : $0 == 1 ? "paddingRight"
                       : $0 == 2 ? "paddingBottom"
                                 : "paddingLeft";
          return parseFloat(style[name]) || 0;
        },
        side);
    insets_[side] = static_cast<float>(std::max(0.0, css) * ratio_);
  }
  // The CSS size can change while the pixels do not: 390.2 at ratio 2 still rounds to 780. The
  // ratio and insets are updated by now, but no event is due.
  if (pw == size_.x && ph == size_.y) return;
  const bool first = size_.x == 0;
  size_ = {pw, ph};
  if (!first) {
    WindowEvent e{WindowEvent::Resized};
    e.size = size_;
    events_.push_back(e);
  }
}

bool WebPage::poll(WindowEvent& event) {
  if (!context_) return false;
  // Checked only when the queue is empty, so a Resized comes after the input already waiting, and
  // a drain loop ends once the size holds still.
  if (events_.empty()) fit_canvas();
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

}  // namespace engine
