// A recording survives a kill: autoplay is recorded and SIGKILLed at a random moment, and the
// replay of what reached the file ends its runs exactly as the killed session did up to there.
// The file is written as each frame ends, so the replay may miss only a run that ended in the
// last frames before the kill.
//
// CI plays a short form; more rounds: QF_KILL_ROUNDS=50 build/game_tests
// --gtest_filter='RecordingUnderKill.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

std::vector<std::string> run_ends(const ProgramRun& run) {
  std::vector<std::string> ends;
  for (const std::string& line : run.out_lines())
    if (line.rfind("{\"event\":\"run_end\"", 0) == 0) ends.push_back(line);
  return ends;
}

TEST(RecordingUnderKill, AKilledSessionReplaysUpToItsLastWrittenFrame) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const char* env = std::getenv("QF_KILL_ROUNDS");
  const int rounds = env && *env ? std::atoi(env) : 4;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir, logs;
    const std::string recording = dir.str("killed.txt");
    Process game({"--headless", "--autoplay", "--runs", "1000", "--data-dir", dir.str("data"),
                  "--record", recording},
                 logs.path());
    ASSERT_TRUE(game.started());
    // Once the header is on disk, at any moment of the session.
    for (int i = 0; i < 60000 && read_file(recording).find("# record: ") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
    game.kill_now();
    const ProgramRun killed = game.wait();
    ASSERT_EQ(killed.signal, SIGKILL) << "ended before the kill: " << killed.err;
    EXPECT_EQ(read_file(recording).find("# end: "), std::string::npos) << "it never closed";

    const ProgramRun again =
        run_program({"--headless", "--replay", recording}, std::chrono::minutes(5));
    ASSERT_EQ(again.exit_code, 0) << again.err;
    const std::vector<std::string> before = run_ends(killed), replayed = run_ends(again);
    ASSERT_LE(replayed.size(), before.size()) << "the replay went on past the kill";
    EXPECT_LE(before.size() - replayed.size(), 1u) << "more than the last moment was lost";
    for (size_t i = 0; i < replayed.size(); ++i)
      EXPECT_EQ(replayed[i], before[i]) << "run " << i + 1 << " ended otherwise";
  }
}

}  // namespace
