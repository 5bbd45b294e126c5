/*
 * Runs coroutines as timed sequences on behalf of game objects. `start` takes the frame over from
 * its Sequence and runs it to its first wait, where `await_suspend` writes the condition into the
 * promise. Later `tick` calls compare that condition with the phase and the clocks and resume what
 * is due. Stopping only clears an entry's owner; `remove_finished` destroys the frame once
 * `depth_` is back to zero.
 */
#include "platform/core/sequence.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace engine {

void Sequence::promise_type::unhandled_exception() {
  log_error("core: a timed sequence threw; stopping the program");
  std::terminate();
}

Sequence& Sequence::operator=(Sequence&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Sequence::~Sequence() {
  if (handle_) handle_.destroy();
}

void WaitAwaiter::await_suspend(Sequence::Handle h) {
  auto& promise = h.promise();
  promise.wait.kind = kind;
  promise.wait.predicate = std::move(predicate);
  // In frame 10 this stores 10, so NextFrame is ready at 11; outside a frame it stores 9, so a
  // tick still counting 10 resumes it.
  promise.wait.frame = promise.scheduler->frame() - (promise.scheduler->in_frame() ? 0 : 1);
  if (kind == WaitKind::GameTime) promise.wait.until = promise.scheduler->game_time() + seconds;
  if (kind == WaitKind::RealTime) promise.wait.until = promise.scheduler->real_time() + seconds;
}

SequenceScheduler::~SequenceScheduler() {
  for (auto& e : entries_)
    if (e.coroutine) e.coroutine.destroy();
}

SequenceHandle SequenceScheduler::start(Component& owner, Sequence sequence) {
  Sequence::Handle h = sequence.release();
  if (!h) return {};
  if (!owner.game_object().active_in_hierarchy()) {
    log_warning("core: a sequence was started on the inactive object '" +
                owner.game_object().name() + "'");
    // `release` left the Sequence empty, so its destructor no longer frees the frame.
    h.destroy();
    return {};
  }
  // Must be set before the first resume: `await_suspend` reads the clocks through it.
  h.promise().scheduler = this;
  const std::uint64_t id = next_id_++;
  entries_.push_back({id, handle_of(owner.game_object()), h});
  resume(entries_.size() - 1);
  // A sequence that ended without waiting goes here; the id returned then matches no entry and
  // `running` says false.
  remove_finished();
  return {id};
}

void SequenceScheduler::stop(SequenceHandle handle) {
  for (auto& e : entries_) {
    if (e.id == handle.id && e.coroutine) {
      e.owner = {};  // removed (and destroyed) once it is not running
    }
  }
  remove_finished();
}

bool SequenceScheduler::running(SequenceHandle handle) const {
  for (const auto& e : entries_)
    if (e.id == handle.id) return e.owner.alive() && e.coroutine && !e.coroutine.done();
  return false;
}

void SequenceScheduler::stop_owned_by(const GameObject& object) {
  const ObjectHandle h = handle_of(object);
  bool any = false;
  for (auto& e : entries_) {
    if (e.owner == h) {
      e.owner = {};
      any = true;
    }
  }
  if (any) remove_finished();
}

bool SequenceScheduler::ready(const Entry& e, SequencePhase phase) const {
  const WaitState& w = e.coroutine.promise().wait;
  switch (w.kind) {
    case WaitKind::None:
      // `resume` resets the wait, so a sequence that suspends on something other than a
      // WaitAwaiter lands here and continues at the next AfterUpdate.
      return phase == SequencePhase::AfterUpdate;
    case WaitKind::GameTime:
      // The tolerance absorbs rounding in the summed clock: a wait until 2.5 also ends at
      // 2.4999999999.
      return phase == SequencePhase::AfterUpdate && *game_time_ >= w.until - 1e-9;
    case WaitKind::RealTime:
      return phase == SequencePhase::AfterUpdate && *real_time_ >= w.until - 1e-9;
    case WaitKind::FixedStep:
      return phase == SequencePhase::FixedStep;
    case WaitKind::EndOfFrame:
      return phase == SequencePhase::EndOfFrame;
    case WaitKind::NextFrame:
      return phase == SequencePhase::AfterUpdate && frame() > w.frame;
    case WaitKind::Until:
      return phase == SequencePhase::AfterUpdate && (!w.predicate || w.predicate());
  }
  return false;
}

void SequenceScheduler::resume(size_t index) {
  // Copied out, since a start inside the sequence may reallocate `entries_`.
  Sequence::Handle h = entries_[index].coroutine;
  h.promise().wait = {};
  ++depth_;
  h.resume();  // may start or stop other sequences; entries_ may grow
  --depth_;
}

void SequenceScheduler::tick(SequencePhase phase) {
  // Sequences started during this tick wait for the next one.
  const std::uint64_t last_id = next_id_;
  // A wait's predicate is game code too: it may stop or start sequences, and the list must not
  // shrink under this loop.
  ++depth_;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.id >= last_id || !e.coroutine || e.coroutine.done()) continue;
    GameObject* owner = e.owner.get();
    if (!owner || !owner->active_in_hierarchy()) {
      e.owner = {};
      continue;
    }
    // `e` may dangle after this call, as a predicate or sequence can grow `entries_`; use the
    // index instead.
    if (ready(e, phase)) resume(i);
  }
  --depth_;
  remove_finished();
}

void SequenceScheduler::remove_finished() {
  if (depth_ > 0) return;  // never destroy a frame that is still running
  auto dead = [](const Entry& e) { return !e.coroutine || e.coroutine.done() || !e.owner.alive(); };
  for (auto& e : entries_)
    if (dead(e) && e.coroutine) {
      e.coroutine.destroy();
      // The null handle marks the entry for the erase below.
      e.coroutine = {};
    }
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.coroutine; }),
      entries_.end());
}

}  // namespace engine
