/*
 * Parses a text script into time-ordered pointer events and plays them into a ScriptedPointer
 * frame by frame. load_pointer_script() stops at the first line that does not fit.
 * PointerScript::feed() then walks the list with next_, which moves on only when an event is
 * played or given up, so one that has to wait holds back those after it. Element names become
 * pixels at the moment of playing, through hooks.locate, not while loading.
 */
#include "app/script_input.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/input/pointer_input.h"

namespace KestrelQuiverfall {
namespace {
constexpr double kMaxScriptSeconds = 86400.0;
constexpr double kTapWaitSeconds = 10.0;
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
  // Cleared only once the file is open: a path that cannot be read leaves the caller's events
  // alone, while a bad line leaves those read before it, still unsorted.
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
      // stod stops at the first character it cannot use, so `used` reveals trailing text: "1.5s"
      // gives 3 of 4 and is refused. The negated comparisons below also turn away NaN, and text
      // that is no number at all throws.
      size_t used = 0;
      e.time = std::stod(first, &used);
      // A day at most: "inf" or 1e308 would keep a headless session waiting for ever.
      if (used != first.size() || !(e.time >= 0.0) || !(e.time <= kMaxScriptSeconds))
        return fail("the time must be seconds from 0 to " +
                    std::to_string(static_cast<int>(kMaxScriptSeconds)));
    } catch (...) {
      return fail("the time must be seconds of 0 or more");
    }
    if (!(fields >> action)) return fail("expected ACTION (down, move, up, back or tap)");
    if (action == "tap") {
      e.action = PointerEvent::Action::Tap;
      std::string extra;
      if (!(fields >> e.target) || e.target.find('/') == std::string::npos)
        return fail("expected the element's path after tap (ROOT/PATH)");
      if (fields >> extra) return fail("unexpected '" + extra + "' after the path");
      events.push_back(e);
      continue;
    }
    if (action == "back") {
      e.action = PointerEvent::Action::Back;
      std::string extra;
      if (fields >> extra) return fail("unexpected '" + extra + "' after back");
      events.push_back(e);
      continue;
    }
    if (action == "down")
      e.action = PointerEvent::Action::Down;
    else if (action == "move")
      e.action = PointerEvent::Action::Move;
    else if (action == "up")
      e.action = PointerEvent::Action::Up;
    else
      return fail("unknown action '" + action + "' (down, move, up, back or tap)");
    std::string where;
    if (!(fields >> where)) return fail("expected X and Y in pixels, or @PATH");
    if (where[0] == '@') {
      e.target = where.substr(1);
      if (e.target.empty()) return fail("expected an element's path after '@'");
      // DX DY may be left out, which keeps (0, 0), the centre. "2 down @A/B 0.5 0" gives target
      // A/B with x 0.5, the middle of its right edge.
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
  // Stable, so a down and an up with the same time stay in file order; feed() relies on rising
  // times to stop at the first event not yet due.
  std::stable_sort(events.begin(), events.end(),
                   [](const PointerEvent& a, const PointerEvent& b) { return a.time < b.time; });
  return true;
}

void PointerScript::feed(double game_time, engine::ScriptedPointer& pointer,
                         const ScriptHooks& hooks) {
  // One press or release per frame: a down and an up due in the same frame are split over two,
  // so that the game sees the tap.
  bool pressed_or_released = false;
  // Finishes the tap pressed by the call before. It counts as this frame's release, so outside
  // exact mode a further press due now waits one more frame.
  if (release_tap_) {
    release_tap_ = false;
    pointer.move(tap_at_.x, tap_at_.y);
    pointer.up();
    pressed_or_released = true;
  }
  // The small allowance covers rounding in summed frame times: ten steps of 0.1 make
  // 0.9999999999999999, which must still reach an event at 1.0.
  while (next_ < events_.size() && events_[next_].time <= game_time + 1e-9) {
    PointerEvent e = events_[next_];
    // Breaking without moving next_ keeps the event for the next frame. With a down, a move and an
    // up all due, the down and the move play now and the up plays next time.
    if (!exact_ && e.action != PointerEvent::Action::Move &&
        e.action != PointerEvent::Action::Back && pressed_or_released)
      break;
    if (!e.target.empty() && e.action != PointerEvent::Action::Tap) {
      const std::optional<glm::vec2> at =
          hooks.locate ? hooks.locate(e.target, {e.x, e.y}) : std::nullopt;
      if (!at) {
        engine::log_warning("script: no element '" + e.target + "' to put the pointer on");
        ++next_;
        continue;
      }
      e.x = at->x;
      e.y = at->y;
    }
    switch (e.action) {
      case PointerEvent::Action::Tap: {
        const std::optional<glm::vec2> at =
            hooks.locate ? hooks.locate(e.target, {0.0f, 0.0f}) : std::nullopt;
        if (!at) {
          // Not shown yet (a panel still sliding in): the rest of the script waits with it.
          if (game_time - e.time < kTapWaitSeconds) return;
          engine::log_warning("script: " + e.target + " did not show within " +
                              std::to_string(static_cast<int>(kTapWaitSeconds)) +
                              " s; its tap is skipped");
          break;
        }
        if (hooks.takes_tap && hooks.takes_tap(at->x, at->y)) break;
        pointer.down(at->x, at->y);
        // The release comes from the next feed(), so after a closing tap one more call is needed
        // although done() is already true.
        release_tap_ = true;
        tap_at_ = *at;
        pressed_or_released = true;
        break;
      }
      case PointerEvent::Action::Back:
        if (hooks.back) hooks.back();
        break;
      case PointerEvent::Action::Down:
        if (hooks.takes_tap && hooks.takes_tap(e.x, e.y)) break;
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

}  // namespace KestrelQuiverfall
