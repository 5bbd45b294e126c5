// The line the program prints when a run ends: one JSON object with fixed keys in a fixed order,
// one per run played, and the same seed gives the same line.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

// Two minutes of game time per run asked for: far more than a map's track takes at the swarm's
// speed, so a program that stops only at this bound has not finished its runs.
ProgramRun autoplay(std::vector<std::string> args, int runs) {
  TempDir dir;
  args.insert(args.begin(), {"--headless", "--autoplay", "--data-dir", dir.str("data")});
  args.insert(args.end(), {"--frames", std::to_string(7200 * runs)});
  // Only a guard against a hang: a sanitizer build plays far slower than a release one.
  return run_program(args, kProgramHangGuard * runs);
}

// Checks one printed line and returns it parsed (null when it is not a JSON object).
nlohmann::ordered_json check_run_end_line(const std::string& text) {
  SCOPED_TRACE(text);
  const nlohmann::ordered_json line = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!line.is_object()) {
    ADD_FAILURE() << "not a JSON object";
    return nullptr;
  }
  std::vector<std::string> keys;
  for (auto it = line.begin(); it != line.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"event", "map", "level", "result", "arrows",
                                            "multiplier", "pot", "reward"}));
  EXPECT_EQ(line.value("event", ""), "run_end");
  const std::string result = line.value("result", "");
  EXPECT_TRUE(result == "won" || result == "lost") << result;
  for (const char* whole : {"map", "level", "arrows", "pot", "reward"}) {
    if (!line.contains(whole) || !line[whole].is_number_integer()) {
      ADD_FAILURE() << whole << " is not a whole number";
      return nullptr;
    }
    EXPECT_GE(line[whole].get<long long>(), 0) << whole;
  }
  if (!line["multiplier"].is_number()) {
    ADD_FAILURE() << "multiplier is not a number";
    return nullptr;
  }
  // The reward is what the success screen pays plainly: multiplier x pot, truncated and kept
  // within 0..INT_MAX; nothing for a loss.
  const double product = std::trunc(line["multiplier"].get<float>() * line["pot"].get<float>());
  const long long expected_reward =
      result == "won" ? static_cast<long long>(std::clamp(product, 0.0, double{INT_MAX})) : 0;
  EXPECT_EQ(line["reward"].get<long long>(), expected_reward);
  return line;
}

TEST(RunEndLine, OneAutoplayedRunPrintsOneWellFormedLineAndTheSameSeedTheSameLine) {
  const ProgramRun first = autoplay({"--level", "0", "--seed", "5"}, 1);
  ASSERT_FALSE(first.timed_out);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::vector<std::string> lines = first.out_lines();
  ASSERT_EQ(lines.size(), 1u) << "stdout:\n" << first.out << "stderr:\n" << first.err;
  const nlohmann::ordered_json line = check_run_end_line(lines[0]);
  ASSERT_TRUE(line.is_object());
  EXPECT_EQ(line.value("map", -1), 0);
  EXPECT_EQ(line.value("level", -1), 1) << "a first boot plays level 1";

  const ProgramRun again = autoplay({"--level", "0", "--seed", "5"}, 1);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, first.out) << "the same seed plays the same run";
}

TEST(RunEndLine, EveryAutoplayedRunPrintsItsLineAndTheProgramStopsAfterTheLast) {
  struct Case {
    std::vector<std::string> args;
    std::vector<int> maps;  // of the lines, in order; empty: not checked
  };
  const Case cases[] = {
      {{"--runs", "2"}, {}},
      // After the last map the next one is the first again.
      {{"--level", "98", "--runs", "3"}, {98, 99, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const size_t runs = c.maps.empty() ? std::stoul(c.args[1]) : c.maps.size();
    const ProgramRun run = autoplay(c.args, static_cast<int>(runs));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = run.out_lines();
    EXPECT_EQ(lines.size(), runs) << "stdout:\n" << run.out << "stderr:\n" << run.err;
    for (size_t i = 0; i < lines.size(); ++i) {
      const nlohmann::ordered_json line = check_run_end_line(lines[i]);
      if (!c.maps.empty() && line.is_object() && i < c.maps.size()) {
        EXPECT_EQ(line.value("map", -1), c.maps[i]) << lines[i];
      }
    }
  }
}

}  // namespace

#include "app/run_reporter.h"

namespace {

// The line reports what the success screen pays, and its whole numbers saturate.
TEST(RunEndLine, ReportsTheRewardPaidAndSaturates) {
  using KestrelQuiverfall::RunReporter;
  struct Case {
    bool won;
    float multiplier;
    int pot;
    int reward;
  };
  for (const Case& c :
       {Case{true, -3.0f, 60, 0}, Case{true, 1e38f, 1, INT_MAX}, Case{true, 1.4f, 10, 14},
        Case{false, 5.0f, 10, 0}, Case{true, std::nanf(""), 10, 0}}) {
    SCOPED_TRACE(testing::Message() << c.multiplier << " x " << c.pot);
    EXPECT_EQ(RunReporter::reward_paid(c.won, c.multiplier, c.pot), c.reward);
  }
  EXPECT_EQ(RunReporter::level_shown(INT_MAX), INT_MAX);
  EXPECT_EQ(RunReporter::level_shown(4), 5);
  KestrelQuiverfall::RunEnd end;
  end.level = RunReporter::level_shown(INT_MAX);
  EXPECT_NE(KestrelQuiverfall::run_end_line(end).find("\"level\":2147483647"), std::string::npos);
}

}  // namespace

namespace {

using namespace qf_app_test;

// A record at the top of every count: the autoplayer buys what it can, stops when a tap buys
// nothing, plays its run, and the line says what was paid with saturated numbers.
TEST(RunEndLine, ARecordAtTheTopOfEveryCountStillPlaysAndReportsSaturated) {
  TempDir dir;
  const std::string data = dir.str("data");
  fs::create_directories(data);
  nlohmann::ordered_json record = nlohmann::ordered_json::parse(first_time_text());
  record["default_model_level"] = INT_MAX;
  record["arrow_increase"] = INT_MAX;
  record["coin_increase"] = INT_MAX;
  record["coin"] = INT_MAX;
  store_put(data + "/prefs.sqlite", kRecordKey, record.dump());
  const ProgramRun run = run_program(
      {"--headless", "--autoplay", "--runs", "1", "--data-dir", data, "--frames", "7200"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const auto lines = run.out_lines();
  ASSERT_EQ(lines.size(), 1u) << "the run was never started: " << run.err;
  const nlohmann::ordered_json line = check_run_end_line(lines.front());
  ASSERT_TRUE(line.is_object());
  EXPECT_EQ(line["level"], INT_MAX);
}

}  // namespace
