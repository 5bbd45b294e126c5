#pragma once
// Timed pointer events read from a file, fed into the real input path so that a whole session
// can be played headless exactly as a finger would.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class ScriptedPointer;
}  // namespace engine

namespace KestrelQuiverfall {

struct PointerEvent {
  double time = 0.0;  // game seconds since the program started
  // Back: the back key (Esc on the desktop), which closes the top panel; it has no position.
  // Tap: a press on the interface element `target` ("MainCanvas/BtnSet") wherever it is then,
  // released in the next frame; it waits (up to 10 s) for the element to show.
  enum class Action { Down, Move, Up, Back, Tap } action = Action::Down;
  float x = 0.0f, y = 0.0f;  // pixels, origin top-left; with a target, fractions of its size
  /// "Root/child/..." of an interface element: a down, move or up happens at its centre moved by
  /// (x, y) times its size (x right, y down), wherever the window's shape puts it.
  std::string target;
};

/// Reads "T ACTION X Y" and "T ACTION @PATH [DX DY]" lines ('#' starts a comment; "T back" has
/// no position, "T tap PATH" names its element). False with `error` naming the file and the line
/// when a line does not fit; the events are in time order (ties keep file order).
bool load_pointer_script(const std::string& path, std::vector<PointerEvent>& events,
                         std::string& error);

/// What a script reaches besides the pointer.
struct ScriptHooks {
  /// May claim a press before the game sees it (an overlay's button).
  std::function<bool(float, float)> takes_tap;
  /// The back key.
  std::function<void()> back;
  /// Where a named element is on the screen now (pixels, top-left), its centre moved by the
  /// offset times its size; nullopt while it is not.
  std::function<std::optional<glm::vec2>(const std::string&, glm::vec2)> locate;
};

/// Plays the events whose time has come into the pointer, before each frame.
class PointerScript {
 public:
  /// `exact`: a recording, whose events are given just as they came in. Otherwise a press and a
  /// release due in one frame are split over two, so that a hand-written tap is seen.
  explicit PointerScript(std::vector<PointerEvent> events, bool exact = false)
      : events_(std::move(events)), exact_(exact) {}
  void feed(double game_time, engine::ScriptedPointer& pointer, const ScriptHooks& hooks = {});
  bool done() const { return next_ >= events_.size(); }

 private:
  std::vector<PointerEvent> events_;
  bool exact_ = false;
  size_t next_ = 0;
  bool release_tap_ = false;  // a named tap went down in the frame before
  glm::vec2 tap_at_{0.0f};
};

}  // namespace KestrelQuiverfall
