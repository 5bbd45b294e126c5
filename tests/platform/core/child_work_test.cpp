// Work spread over child processes comes back in order, and a child that dies is told apart.
#include "platform/core/child_work.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>

namespace {

TEST(ChildWork, AnswersComeBackInOrderAndALostChildIsNamed) {
  const pid_t parent = ::getpid();
  auto work = [parent](int i) {
    if (i == 3) std::_Exit(2);  // a child that ends without an answer
    // Each piece runs away from the parent (its globals are its own).
    return std::to_string(i * i) + (::getpid() == parent ? " here" : " away");
  };
  auto lost = [](int i) { return "lost " + std::to_string(i); };
  const std::vector<std::string> out = engine::run_in_children(6, 3, work, lost);
  const std::vector<std::string> expected = {"0 away", "1 away",  "4 away",
                                             "lost 3", "16 away", "25 away"};
  EXPECT_EQ(out, expected);
  EXPECT_GE(engine::usable_cores(), 1);
}

TEST(ChildWork, OneJobRunsHere) {
  const pid_t parent = ::getpid();
  const std::vector<std::string> out = engine::run_in_children(
      2, 1, [parent](int i) { return std::to_string(i) + (::getpid() == parent ? "h" : "a"); },
      [](int) { return std::string("lost"); });
  EXPECT_EQ(out, (std::vector<std::string>{"0h", "1h"}));
}

}  // namespace
