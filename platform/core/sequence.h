#pragma once
// Timed sequences: C++20 coroutines owned by a component, resumed by the frame loop.
//
//   Sequence blink(Thing& t) { co_await wait_seconds(0.5); t.show(); }
//   start_sequence(blink(*this));
//
// A sequence stops when its object is deactivated or destroyed, or through its handle.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/frame_pool.h"
#include "platform/core/handle.h"

namespace engine {

class Component;
class SequenceScheduler;

enum class WaitKind { None, GameTime, RealTime, FixedStep, EndOfFrame, Until, NextFrame };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double until = 0.0;   // game or real seconds, for the timed kinds
  long long frame = 0;  // the frame the sequence suspended in
  std::function<bool()> predicate;
};

class Sequence {
 public:
  struct promise_type {
    WaitState wait;
    SequenceScheduler* scheduler = nullptr;
    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Frames come from a pool: a run starts the same sequences again and again.
    static void* operator new(std::size_t size) { return take_frame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept {
      give_back_frame(frame, size);
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Sequence& operator=(Sequence&& other) noexcept;
  Sequence(const Sequence&) = delete;
  ~Sequence();

  /// Gives the coroutine to the scheduler.
  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

/// Identifies one started sequence; stale handles are harmless.
struct SequenceHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const SequenceHandle&) const = default;
};

/// Awaitable that records what the sequence waits for; the scheduler resumes it.
struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0.0;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h);
  void await_resume() const noexcept {}
};

/// Waits t seconds of game time (resumes after the update of the frame that reaches it).
inline WaitAwaiter wait_seconds(double t) { return {WaitKind::GameTime, t, {}}; }
/// Waits t seconds of real time (unaffected by the game's time scale).
inline WaitAwaiter wait_real_seconds(double t) { return {WaitKind::RealTime, t, {}}; }
/// Resumes in the next fixed step.
inline WaitAwaiter next_fixed_step() { return {WaitKind::FixedStep, 0.0, {}}; }
/// Resumes at the end of this frame, after drawing.
inline WaitAwaiter end_of_frame() { return {WaitKind::EndOfFrame, 0.0, {}}; }
/// Resumes once the predicate holds (checked once a frame after update); also how a sequence
/// waits for an asynchronous result such as an HTTP answer.
/// Pass a named std::function, not a lambda written in the co_await: g++ 12 destroys such a
/// temporary twice, so a capture that owns something (a shared_ptr, a string) is freed early.
inline WaitAwaiter until(std::function<bool()> predicate) {
  return {WaitKind::Until, 0.0, std::move(predicate)};
}
/// Resumes in the next frame.
inline WaitAwaiter next_frame() { return {WaitKind::NextFrame, 0.0, {}}; }

enum class SequencePhase { FixedStep, AfterUpdate, EndOfFrame };

class SequenceScheduler {
 public:
  SequenceScheduler(const double* game_time, const double* real_time,
                    const long long* frame = nullptr)
      : game_time_(game_time), real_time_(real_time), frame_(frame) {}
  ~SequenceScheduler();

  /// Runs the sequence at once up to its first wait. Refused (empty handle) when the owner's
  /// object is not active in the hierarchy.
  SequenceHandle start(Component& owner, Sequence sequence);
  void stop(SequenceHandle handle);
  bool running(SequenceHandle handle) const;
  /// Stops every sequence whose owner sits on this object.
  void stop_owned_by(const GameObject& object);
  /// Resumes the sequences whose wait is over in this phase.
  void tick(SequencePhase phase);
  size_t count() const { return entries_.size(); }

  double game_time() const { return *game_time_; }
  double real_time() const { return *real_time_; }
  long long frame() const { return frame_ ? *frame_ : 0; }
  /// Set by the frame loop while a frame runs: a sequence that waits for the next frame from
  /// outside any frame resumes in the very next one.
  void set_in_frame(bool in_frame) { in_frame_ = in_frame; }
  bool in_frame() const { return in_frame_; }

 private:
  struct Entry {
    std::uint64_t id;
    ObjectHandle owner;
    Sequence::Handle coroutine;
  };
  bool ready(const Entry& entry, SequencePhase phase) const;
  void resume(size_t index);
  void remove_finished();

  const double* game_time_;
  const double* real_time_;
  const long long* frame_;
  bool in_frame_ = false;
  std::vector<Entry> entries_;
  std::uint64_t next_id_ = 1;
  int depth_ = 0;
};

}  // namespace engine
