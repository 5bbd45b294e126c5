// Progress survives any kill: autoplay is SIGKILLed at random moments, and once at each of the
// first disk commits of a session, round after round on one data folder. After every kill the
// record parses, and neither the levels won nor the coins plus what they bought go backwards.
//
// CI plays a short form; the full one is
//   QF_KILL_ROUNDS=100 QF_KILL_COMMITS=40 build/game_tests --gtest_filter='AutoplayUnderKill.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "data/player_data.h"
#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

int setting(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

/// The worth of a record: its coins plus the price of every upgrade level it has bought.
long long worth(const nlohmann::json& r) {
  long long sum = r["coin"].get<long long>();
  for (const char* track : {"arrow_increase", "coin_increase"})
    for (int level = 1; level < r[track].get<int>(); ++level)
      sum += KestrelQuiverfall::PlayerData::level_cost(level);
  return sum;
}

class Progress {
 public:
  explicit Progress(std::string db) : db_(std::move(db)) {}
  /// Reads the record after a kill and checks it against the last one seen.
  void check() {
    const std::optional<std::string> text = stored_text(db_, kRecordKey);
    if (!text) {
      EXPECT_FALSE(seen_) << "a record once saved is gone";
      return;
    }
    ASSERT_EQ(record_problem(*text, 12), "") << *text;
    const nlohmann::json r = nlohmann::json::parse(*text);
    EXPECT_FALSE(store_has(db_, kRecoveryKey)) << "a torn text was found and set aside";
    if (seen_) {
      EXPECT_GE(r["default_model_level"].get<long long>(), levels_) << *text;
      EXPECT_GE(worth(r), worth_) << "coins and what they bought went backwards: " << *text;
    }
    seen_ = true;
    levels_ = r["default_model_level"].get<long long>();
    worth_ = worth(r);
  }

 private:
  std::string db_;
  bool seen_ = false;
  long long levels_ = 0;
  long long worth_ = 0;
};

std::vector<std::string> autoplay_args(const std::string& data) {
  return {"--headless", "--autoplay", "--runs", "1000", "--data-dir", data};
}

TEST(AutoplayUnderKill, AtRandomMoments) {
  TempDir dir;
  const std::string data = dir.str("data");
  Progress progress(data + "/prefs.sqlite");
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const int rounds = setting("QF_KILL_ROUNDS", 10);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir logs;
    Process game(autoplay_args(data), logs.path());
    ASSERT_TRUE(game.started());
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 8000)(random)));
    game.kill_now();
    const ProgramRun run = game.wait();
    ASSERT_EQ(run.signal, SIGKILL)
        << "ended before the kill (exit " << run.exit_code << "): " << run.err;
    progress.check();
  }
}

TEST(AutoplayUnderKill, AtEachOfTheFirstCommits) {
  TempDir dir;
  const std::string data = dir.str("data");
  Progress progress(data + "/prefs.sqlite");
  const int commits = setting("QF_KILL_COMMITS", 12);
  // Each session starts on the folder the last one left and dies at its own Nth commit.
  for (int n = 1; n <= commits; ++n) {
    SCOPED_TRACE("commit " + std::to_string(n));
    TempDir logs;
    setenv("QF_KILL_AT_COMMIT", std::to_string(n).c_str(), 1);
    Process game(autoplay_args(data), logs.path());
    unsetenv("QF_KILL_AT_COMMIT");
    ASSERT_TRUE(game.started());
    const ProgramRun run = game.wait();
    EXPECT_FALSE(run.timed_out) << "never reached commit " << n;
    EXPECT_EQ(run.signal, SIGKILL) << "exit " << run.exit_code << ": " << run.err;
    progress.check();
  }
}

}  // namespace
