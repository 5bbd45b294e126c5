// The line the program prints when a run ends: one JSON object with fixed keys in a fixed order,
// and the same seed gives the same line.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

// Two minutes of game time: far more than the first map's track takes at the swarm's speed.
constexpr const char* kFrameBound = "7200";

ProgramRun autoplay_first_map(const std::string& seed) {
  TempDir dir;
  return run_program({"--headless", "--autoplay", "--level", "0", "--seed", seed, "--data-dir", dir.str("data"), "--frames",
                      kFrameBound});
}

TEST(RunEndLine, OneAutoplayedRunPrintsOneWellFormedLineAndTheSameSeedTheSameLine) {
  const ProgramRun first = autoplay_first_map("5");
  ASSERT_FALSE(first.timed_out);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::vector<std::string> lines = first.out_lines();
  ASSERT_EQ(lines.size(), 1u) << "stdout:\n" << first.out << "stderr:\n" << first.err;

  const nlohmann::ordered_json line = nlohmann::ordered_json::parse(lines[0], nullptr, false);
  ASSERT_TRUE(line.is_object()) << lines[0];
  std::vector<std::string> keys;
  for (auto it = line.begin(); it != line.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"event", "map", "level", "result", "arrows", "multiplier", "pot", "reward"}));
  EXPECT_EQ(line.value("event", ""), "run_end");
  EXPECT_EQ(line.value("map", -1), 0);
  EXPECT_EQ(line.value("level", -1), 1) << "a first boot plays level 1";
  const std::string result = line.value("result", "");
  EXPECT_TRUE(result == "won" || result == "lost") << result;
  ASSERT_TRUE(line["arrows"].is_number_integer() && line["pot"].is_number_integer() && line["reward"].is_number_integer() &&
              line["multiplier"].is_number())
      << lines[0];
  EXPECT_GE(line["arrows"].get<long long>(), 0);
  EXPECT_GE(line["pot"].get<long long>(), 0);
  // The reward is what the success screen pays plainly: multiplier x pot, truncated; nothing for a loss.
  const long long expected_reward =
      result == "won" ? static_cast<long long>(std::trunc(line["multiplier"].get<float>() * line["pot"].get<float>())) : 0;
  EXPECT_EQ(line["reward"].get<long long>(), expected_reward) << lines[0];

  const ProgramRun again = autoplay_first_map("5");
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, first.out) << "the same seed plays the same run";
}

}  // namespace
