#pragma once
// The primary pointer: the mouse's left button or the first finger.
#include <functional>

#include <glm/glm.hpp>

namespace engine {

class PointerInput {
 public:
  virtual ~PointerInput() = default;
  /// Went down in this frame.
  virtual bool pressed_this_frame() const = 0;
  /// Went up in this frame.
  virtual bool released_this_frame() const = 0;
  /// Held down (also true in the frame it went down).
  virtual bool held() const = 0;
  /// Position in pixels, origin bottom-left (as a touch position), z = 0.
  virtual glm::vec3 position() const = 0;
  virtual int screen_width() const = 0;
  virtual int screen_height() const = 0;
};

/// Input set by code: tests, scripted sessions and the autoplayer drive the game through it.
class ScriptedPointer : public PointerInput {
 public:
  ScriptedPointer(int width, int height) : width_(width), height_(height) {}
  enum class Action { Down, Move, Up };
  /// Sees every press, move and release as it comes in, whoever gives it (a session recorder).
  /// A release carries the last position given.
  std::function<void(Action, float x, float y)> watcher;

  /// Top-left pixel coordinates, as a script or a window gives them.
  void down(float x, float y) {
    pending_down_ = true;
    place(x, y);
    if (watcher) watcher(Action::Down, x, y);
  }
  void move(float x, float y) {
    place(x, y);
    if (watcher) watcher(Action::Move, x, y);
  }
  void up() {
    pending_up_ = true;
    if (watcher) watcher(Action::Up, given_.x, given_.y);
  }
  /// Called once at the start of each frame: pending presses become this frame's.
  void begin_frame() {
    pressed_ = pending_down_;
    released_ = pending_up_ && (held_ || pending_down_);
    if (pending_down_) held_ = true;
    if (pending_up_) held_ = false;
    pending_down_ = pending_up_ = false;
  }
  bool pressed_this_frame() const override { return pressed_; }
  bool released_this_frame() const override { return released_; }
  bool held() const override { return held_ || pressed_; }
  glm::vec3 position() const override { return position_; }
  int screen_width() const override { return width_; }
  int screen_height() const override { return height_; }
  void resize(int width, int height) {
    width_ = width;
    height_ = height;
  }

 private:
  void place(float x, float y) {
    given_ = {x, y};
    position_ = {x, static_cast<float>(height_) - y, 0.0f};
  }

  int width_, height_;
  glm::vec2 given_{0.0f};  // as last given, top-left origin
  glm::vec3 position_{0.0f};
  bool pending_down_ = false, pending_up_ = false;
  bool pressed_ = false, released_ = false, held_ = false;
};

}  // namespace engine
