#include "platform/core/background_job.h"

#include <system_error>
#include <utility>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace engine {

BackgroundJob::BackgroundJob(Slice slice, std::size_t budget, bool threaded)
    : slice_(std::move(slice)), budget_(budget) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  threaded = false;
#endif
  if (!threaded) return;
  try {
    thread_ = std::thread([this] { run(); });
    threaded_ = true;
  } catch (const std::system_error&) {
    // No thread to be had (a process at its limit): the frames do the work after all.
  }
}

BackgroundJob::~BackgroundJob() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

void BackgroundJob::run() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // Below the frame's threads: a renderer that rasterises on every core (a software driver)
  // would otherwise wait for the one of its threads that this pushed aside.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
  while (!stop_.load(std::memory_order_relaxed)) {
    if (slice_(budget_)) {
      done_.store(true, std::memory_order_release);
      return;
    }
  }
}

bool BackgroundJob::poll() {
  if (done_.load(std::memory_order_acquire)) {
    if (thread_.joinable()) thread_.join();
    return true;
  }
  if (threaded_) return false;
  if (slice_(budget_)) done_.store(true, std::memory_order_relaxed);
  return done_.load(std::memory_order_relaxed);
}

}  // namespace engine
