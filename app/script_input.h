#pragma once
// Timed pointer events read from a file, fed into the real input path so that a whole session
// can be played headless exactly as a finger would.
#include <functional>
#include <string>
#include <vector>

namespace engine {
class ScriptedPointer;
}

namespace KestrelQuiverfall {

struct PointerEvent {
  double time = 0.0;  // game seconds since the program started
  enum class Action { Down, Move, Up } action = Action::Down;
  float x = 0.0f, y = 0.0f;  // pixels, origin top-left
};

/// Reads "T ACTION X Y" lines ('#' starts a comment). False with `error` naming the file and the
/// line when a line does not fit; the events are in time order (ties keep file order).
bool load_pointer_script(const std::string& path, std::vector<PointerEvent>& events,
                         std::string& error);

/// Plays the events whose time has come into the pointer, before each frame.
class PointerScript {
 public:
  explicit PointerScript(std::vector<PointerEvent> events) : events_(std::move(events)) {}
  /// `takes_tap` (optional) may claim a press before the game sees it (an overlay's button).
  void feed(double game_time, engine::ScriptedPointer& pointer,
            const std::function<bool(float, float)>& takes_tap = {});
  bool done() const { return next_ >= events_.size(); }

 private:
  std::vector<PointerEvent> events_;
  size_t next_ = 0;
};

}  // namespace KestrelQuiverfall
