#include "app/script_input.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/pointer_input.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_frame.h"
#include "platform/ui/ui_layout.h"

namespace KestrelQuiverfall {
namespace {
constexpr double kMaxScriptSeconds = 86400.0;
}  // namespace

bool load_pointer_script(const std::string& path, std::vector<PointerEvent>& events,
                         std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    // A folder opens as a stream of nothing on Linux: it would play as an empty script.
    error = "script: " + path + " is not a file";
    return false;
  }
  std::ifstream in(path);
  if (!in) {
    error = "script: cannot read " + path;
    return false;
  }
  events.clear();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string first;
    if (!(fields >> first)) continue;  // blank or comment
    PointerEvent e;
    std::string action;
    auto fail = [&](const std::string& what) {
      error = "script: " + path + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    try {
      size_t used = 0;
      e.time = std::stod(first, &used);
      // A day at most: "inf" or 1e308 would keep a headless session waiting for ever.
      if (used != first.size() || !(e.time >= 0.0) || !(e.time <= kMaxScriptSeconds))
        return fail("the time must be seconds from 0 to " +
                    std::to_string(static_cast<int>(kMaxScriptSeconds)));
    } catch (...) {
      return fail("the time must be seconds of 0 or more");
    }
    if (!(fields >> action)) return fail("expected ACTION (down, move or up)");
    if (action == "down")
      e.action = PointerEvent::Action::Down;
    else if (action == "move")
      e.action = PointerEvent::Action::Move;
    else if (action == "up")
      e.action = PointerEvent::Action::Up;
    else
      return fail("unknown action '" + action + "' (down, move or up)");
    std::string where;
    if (!(fields >> where)) return fail("expected X and Y in pixels, or @PATH");
    if (where[0] == '@') {
      e.target = where.substr(1);
      if (e.target.empty()) return fail("expected an element's path after '@'");
      std::string dx, dy;
      if (fields >> dx) {
        if (!(fields >> dy)) return fail("expected DX DY (fractions of the element's size)");
        try {
          size_t a = 0, b = 0;
          e.x = std::stof(dx, &a);
          e.y = std::stof(dy, &b);
          if (a != dx.size() || b != dy.size() || !(std::abs(e.x) <= 8.0f) ||
              !(std::abs(e.y) <= 8.0f))
            return fail("DX DY are fractions of the element's size, -8..8");
        } catch (...) {
          return fail("DX DY are fractions of the element's size, -8..8");
        }
      }
    } else {
      std::istringstream again(where);
      if (!(again >> e.x) || !(fields >> e.y)) return fail("expected X and Y in pixels");
    }
    std::string extra;
    if (fields >> extra) return fail("unexpected '" + extra + "' after the place");
    events.push_back(e);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const PointerEvent& a, const PointerEvent& b) { return a.time < b.time; });
  return true;
}

void PointerScript::feed(double game_time, engine::ScriptedPointer& pointer,
                         const std::function<bool(float, float)>& takes_tap,
                         const std::function<bool(const PointerEvent&, glm::vec2&)>& locate) {
  // One press or release per frame: a down and an up due in the same frame are split over two,
  // so that the game sees the tap.
  bool pressed_or_released = false;
  while (next_ < events_.size() && events_[next_].time <= game_time + 1e-9) {
    PointerEvent e = events_[next_];
    if (e.action != PointerEvent::Action::Move && pressed_or_released) break;
    if (!e.target.empty()) {
      glm::vec2 at(0.0f);
      if (!locate || !locate(e, at)) {
        engine::log_warning("script: no element '" + e.target + "' to put the pointer on");
        ++next_;
        continue;
      }
      e.x = at.x;
      e.y = at.y;
    }
    switch (e.action) {
      case PointerEvent::Action::Down:
        if (takes_tap && takes_tap(e.x, e.y)) break;
        pointer.down(e.x, e.y);
        pressed_or_released = true;
        break;
      case PointerEvent::Action::Move:
        pointer.move(e.x, e.y);
        break;
      case PointerEvent::Action::Up:
        pointer.move(e.x, e.y);
        pointer.up();
        pressed_or_released = true;
        break;
    }
    ++next_;
  }
}

bool locate_ui_target(engine::World& world, const PointerEvent& e, int screen_width,
                      int screen_height, glm::vec2& out) {
  engine::ui_layout(world.engine(), screen_width, screen_height);
  const size_t slash = e.target.find('/');
  const std::string root = e.target.substr(0, slash);
  const std::string rest = slash == std::string::npos ? std::string() : e.target.substr(slash + 1);
  for (engine::GameObject* r : world.roots()) {
    if (r->name() != root || !r->active_in_hierarchy()) continue;
    engine::Transform* t = rest.empty() ? &r->transform() : r->transform().find(rest);
    if (!t || !t->game_object().active_in_hierarchy()) continue;
    engine::UiFrame frame;
    engine::Canvas* canvas = nullptr;
    if (!engine::ui_frame_of(t->game_object(), frame, &canvas) || !canvas) continue;
    const float scale =
        canvas->scale_for(screen_width, screen_height, engine::ui_insets(canvas->engine()));
    const engine::UiBox box = frame.box();
    const glm::vec2 c = (box.center() + box.size() * glm::vec2(e.x, -e.y)) * scale;
    out = {c.x, static_cast<float>(screen_height) - c.y};
    return true;
  }
  return false;
}

}  // namespace KestrelQuiverfall
