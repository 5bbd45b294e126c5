// The data folder from the outside: a second copy of the game on the same folder says so and
// does not start, and the first one's record is untouched.
#include <gtest/gtest.h>

#include "app/program_runner.h"

namespace {

using namespace qf_app_test;

TEST(DataFolder, ASecondCopyOnTheSameFolderSaysSoAndDoesNotStart) {
  TempDir dir;
  const std::string data = dir.str("d");
  TempDir logs;
  // Headless frames are cheap: enough of them that the first copy outlives the second.
  Process first({"--headless", "--data-dir", data, "--frames", "100000000"}, logs.path());
  ASSERT_TRUE(first.started());
  // Wait until the first copy holds the store (its first-time record is saved).
  const auto give_up = qf_test::hang_deadline(std::chrono::minutes(2));
  while (std::chrono::steady_clock::now() < give_up && !fs::exists(data + "/prefs.sqlite.lock"))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  const ProgramRun second = run_program({"--headless", "--data-dir", data, "--frames", "10"});
  EXPECT_FALSE(second.timed_out);
  EXPECT_NE(second.exit_code, 0);
  EXPECT_NE(second.err.find("another copy of the game is already using"), std::string::npos)
      << second.err;

  first.kill_now();
  first.wait();
  // Once the first copy is gone the folder is free again.
  const ProgramRun third = run_program({"--headless", "--data-dir", data, "--frames", "10"});
  EXPECT_EQ(third.exit_code, 0) << third.err;
}

}  // namespace
