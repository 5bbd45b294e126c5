#pragma once
// Timed pointer events read from a file, fed into the real input path so that a whole session
// can be played headless exactly as a finger would.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class ScriptedPointer;
class World;
}  // namespace engine

namespace KestrelQuiverfall {

struct PointerEvent {
  double time = 0.0;  // game seconds since the program started
  enum class Action { Down, Move, Up } action = Action::Down;
  float x = 0.0f, y = 0.0f;  // pixels, origin top-left; with a target, fractions of its size
  /// "Root/child/..." of an interface element: the event happens at its centre moved by (x, y)
  /// times its size (x right, y down), wherever the window's shape puts it.
  std::string target;
};

/// Reads "T ACTION X Y" and "T ACTION @PATH [DX DY]" lines ('#' starts a comment). False with
/// `error` naming the file and the line when a line does not fit; the events are in time order
/// (ties keep file order).
bool load_pointer_script(const std::string& path, std::vector<PointerEvent>& events,
                         std::string& error);

/// Plays the events whose time has come into the pointer, before each frame.
class PointerScript {
 public:
  explicit PointerScript(std::vector<PointerEvent> events) : events_(std::move(events)) {}
  /// `takes_tap` (optional) may claim a press before the game sees it (an overlay's button).
  /// `locate` (optional) finds a target's pixel; an event whose target it cannot find is dropped
  /// with a warning.
  void feed(double game_time, engine::ScriptedPointer& pointer,
            const std::function<bool(float, float)>& takes_tap = {},
            const std::function<bool(const PointerEvent&, glm::vec2&)>& locate = {});
  bool done() const { return next_ >= events_.size(); }

 private:
  std::vector<PointerEvent> events_;
  size_t next_ = 0;
};

/// Where an event on an interface element happens: the active element at `e.target` (its first
/// part names a root object), in pixels from the window's top-left corner. False when it is not
/// there or not under a canvas.
bool locate_ui_target(engine::World& world, const PointerEvent& e, int screen_width,
                      int screen_height, glm::vec2& out);

}  // namespace KestrelQuiverfall
