#pragma once
// Long work that must not stall frames (a minute of music made from its score), done in slices:
// on a thread of its own where the engine runs worker threads, else a slice each time its owner
// polls it, once a frame. The browser build has no threads, and a headless run keeps to one so
// that the same input gives the same frames.
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

namespace engine {

class BackgroundJob {
 public:
  /// Does about `budget` more of the work; true once all of it is done. On a thread it runs
  /// there alone: it may touch only what its owner leaves alone until poll() says done, and
  /// must not log (the log belongs to the frame's thread).
  using Slice = std::function<bool(std::size_t budget)>;

  /// Starts the work on a thread when `threaded` and the platform has threads; a thread that
  /// cannot be had leaves it to poll().
  BackgroundJob(Slice slice, std::size_t budget, bool threaded);
  /// Work still running on the thread stops after the slice it is in, and is waited for.
  ~BackgroundJob();
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  /// Called once a frame: does one slice here when there is no thread. True once the work is
  /// done; what it made may be read from then on.
  bool poll();
  /// The work runs on a thread of its own.
  bool threaded() const { return threaded_; }

 private:
  void run();

  Slice slice_;
  std::size_t budget_;
  bool threaded_ = false;
  std::atomic<bool> done_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace engine
