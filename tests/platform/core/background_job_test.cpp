// Work done beside the frames: in slices a poll each without a thread (the same frames for the
// same input), on a thread of its own with one, and stopped, not waited out, when its owner goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/core/background_job.h"
#include "support/hang_guard.h"

namespace {

// Polls as a frame loop would, a millisecond apart, until the work is done; the guard only
// stops a hang.
int polls_until_done(engine::BackgroundJob& job) {
  const auto give_up = qf_test::hang_deadline(std::chrono::minutes(3));
  int polls = 1;
  while (!job.poll()) {
    if (std::chrono::steady_clock::now() > give_up) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++polls;
  }
  return polls;
}

TEST(BackgroundJob, DoesTheWholeWorkInSlicesHereOrOnAThread) {
  for (const bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "on a thread" : "a slice a poll");
    std::size_t counted = 0;
    std::atomic<std::thread::id> ran_on{};
    engine::BackgroundJob job(
        [&](std::size_t budget) {
          ran_on = std::this_thread::get_id();
          counted += std::min<std::size_t>(budget, 1000 - counted);
          return counted == 1000;
        },
        64, threaded);
    EXPECT_EQ(job.threaded(), threaded);
    const int polls = polls_until_done(job);
    ASSERT_NE(polls, -1) << "the work never ended";
    EXPECT_EQ(counted, 1000u);
    EXPECT_TRUE(job.poll()) << "done stays done";
    if (threaded) {
      EXPECT_NE(ran_on.load(), std::this_thread::get_id());
    } else {
      // 16 slices of 64, one a poll: done on the 16th, not before.
      EXPECT_EQ(polls, 16);
      EXPECT_EQ(ran_on.load(), std::this_thread::get_id());
    }
  }
}

TEST(BackgroundJob, AnOwnerThatGoesStopsTheThreadAfterItsSlice) {
  std::atomic<int> slices{0};
  {
    engine::BackgroundJob job(
        [&](std::size_t) {
          ++slices;
          std::this_thread::sleep_for(std::chrono::microseconds(100));
          return false;  // never done
        },
        1, true);
    while (slices.load() < 3) std::this_thread::yield();
    EXPECT_FALSE(job.poll());
  }
  const int at_end = slices.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(slices.load(), at_end) << "the thread outlived its job";
}

}  // namespace
