// The command line: every bad option is named on stderr and ends the program with exit code 2
// before a game starts; --help lists every option; --version names the version and commit.
#include <gtest/gtest.h>

#include <regex>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

// One command line that must be refused. args holds only the options under test: the loop puts
// --headless and a good --data-dir in front, so a case with its own --data-dir gives that option
// twice.
struct BadCase {
  std::vector<std::string> args;
  std::vector<std::string> stderr_names;  // each must appear in the message
};

// Runs the program once per case. The exit code, the empty stdout and the absent store together
// show that it stopped before a game began.
TEST(CommandLine, EveryBadOptionIsNamedAndExitsTwoWithoutStartingAGame) {
  TempDir dir;
  // Never written, so the path leads to no file.
  const std::string missing_script = dir.str("no_such_script.txt");
  const std::string bad_script = dir.str("bad_script.txt");
  write_file(bad_script, "# taps\n0.5 down 10 10\n0.6 up 10 10\nsoon up 10 10\n");
  const std::string bad_action = dir.str("bad_action.txt");
  // The time and both coordinates are well formed, which leaves the action word as the only fault.
  write_file(bad_action, "0.5 tap 10 10\n");
  const std::string short_line = dir.str("short_line.txt");
  write_file(short_line, "0.5 down 10\n");
  const std::string endless = dir.str("endless.txt");
  // Number parsers such as strtod accept "inf", so a script reader has to refuse it on purpose.
  write_file(endless, "inf down 10 10\n");
  const std::string no_target = dir.str("no_target.txt");
  write_file(no_target, "0.5 down @\n0.6 down @MainCanvas/BtnSet 0.5\n");
  const std::string far_off = dir.str("far_off.txt");
  write_file(far_off, "0.5 down 10 10\n1e308 up 10 10\n");

  // Options that need --autoplay are tried both ways. "--runs 0" comes with it, so the value is at
  // fault; "--runs 3" is a good value without it, so the message must name --autoplay.
  const BadCase cases[] = {
      {{"--bogus"}, {"--bogus"}},
      {{"-x"}, {"-x"}},
      {{"headless"}, {"headless"}},
      {{"--frames"}, {"--frames", "value"}},
      {{"--data-dir"}, {"--data-dir", "value"}},
      {{"--frames", "-1"}, {"--frames", "-1"}},
      {{"--frames", "abc"}, {"--frames", "abc"}},
      {{"--frames", "12abc"}, {"--frames", "12abc"}},
      {{"--screen", "10"}, {"--screen", "10"}},
      {{"--screen", "100x"}, {"--screen", "100x"}},
      {{"--screen", "8x8"}, {"--screen", "8x8"}},
      {{"--levels", "some", "--autoplay"}, {"--levels", "all"}},
      {{"--runs", "0", "--autoplay"}, {"--runs", "0"}},
      {{"--runs", "3"}, {"--runs", "--autoplay"}},
      {{"--player", "good", "--autoplay"}, {"--player", "best, worst, still or at:X"}},
      {{"--player", "at:3", "--autoplay"}, {"--player at:X", "from -2 to 2"}},
      {{"--player", "worst"}, {"--player", "--autoplay"}},
      {{"--validate-levels", "--autoplay"}, {"--validate-levels"}},
      {{"--level", "-2"}, {"--level", "-2"}},
      {{"--seed", "x1"}, {"--seed", "x1"}},
      {{"--antialias", "max"}, {"--antialias", "max"}},
      {{"--antialias"}, {"--antialias", "value"}},
      {{"--script", missing_script}, {missing_script}},
      {{"--script", bad_script}, {bad_script + ":4", "time"}},
      {{"--script", bad_action}, {bad_action + ":1", "tap"}},
      {{"--script", short_line}, {short_line + ":1", "X and Y"}},
      {{"--script", endless}, {endless + ":1", "time"}},
      {{"--script", far_off}, {far_off + ":2", "time"}},
      {{"--script", dir.str()}, {dir.str(), "not a file"}},
      {{"--script", no_target}, {no_target + ":1", "path"}},
      {{"--safe-area", "1,2,3"}, {"--safe-area", "T,R,B,L"}},
      {{"--safe-area", "0,-1,0,0"}, {"--safe-area", "'-1'"}},
      {{"--safe-area", "0,0,0,0.5"}, {"--safe-area", "'0.5'"}},
      {{"--ui-report", ""}, {"--ui-report"}},
      {{"--data-dir", ""}, {"--data-dir"}},
      {{"--level", "1000000"}, {"--level 1000000", "no such map"}},
  };
  for (const BadCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    // A fresh folder for each case, so a store left by one cannot be blamed on the next.
    TempDir data;
    std::vector<std::string> args = {"--headless", "--data-dir", data.str("d")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = run_program(args);
    // A hang ends the whole test, so later cases do not each wait for the time-out. The EXPECT
    // checks below record a failure and let the other cases run.
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    for (const std::string& name : c.stderr_names)
      EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
    // The message belongs on stderr alone, since stdout carries the run-end lines that are parsed
    // as JSON.
    EXPECT_EQ(run.out, "");
    // A refused command line starts no game, so no record is written.
    EXPECT_FALSE(fs::exists(data.str("d") + "/prefs.sqlite")) << "the store was opened";
  }
}

TEST(CommandLine, HelpListsEveryOptionAndExitsZero) {
  const ProgramRun run = run_program({"--help"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The two spaces put in front of each name match an indented entry rather than a mention inside
  // a sentence. The trailing space in "--level " and "--screen " keeps "--levels" and
  // "--screenshot" from passing for them.
  for (const char* option : {"--headless",        "--data-dir",       "--frames",    "--level ",
                             "--autoplay",        "--levels",         "--runs",      "--player",
                             "--validate-levels", "--startup-report", "--script",    "--screenshot",
                             "--screen ",         "--seed",           "--antialias", "--content",
                             "--safe-area",       "--ui-report",      "--verbose",   "--help",
                             "--version"})
    EXPECT_NE(run.out.find(std::string("  ") + option), std::string::npos)
        << option << " is not listed";

  // The example of the run-end line shows the same keys as the line itself.
  const size_t at = run.out.find("{\"event\"");
  // The test must stop here on failure, because substr() throws when its start is npos.
  ASSERT_NE(at, std::string::npos) << "no example of the run-end line";
  // Takes the text from the brace to the end of its line. ordered_json keeps the keys as written;
  // plain json would sort them and put "arrows" first.
  const auto example = nlohmann::ordered_json::parse(
      run.out.substr(at, run.out.find('\n', at) - at), nullptr, false);
  ASSERT_FALSE(example.is_discarded());
  std::vector<std::string> keys;
  for (auto it = example.begin(); it != example.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"event", "map", "level", "result", "arrows",
                                            "multiplier", "pot", "reward"}));
}

// The version is the one the about panel shows (the build's QF_VERSION); the commit is git's
// short name of the built tree, or "unknown" outside a checkout.
TEST(CommandLine, VersionNamesTheVersionAndTheCommitAndExitsZero) {
  // Only the outer folder exists before the run, so a "d" inside it afterwards would be the
  // program's doing.
  TempDir data;
  const ProgramRun run = run_program({"--version", "--data-dir", data.str("d")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // regex_match has to cover the whole output, so an extra line or a missing newline fails. Twelve
  // hex digits may carry "-dirty", but "unknown" may not.
  const std::regex line("quiverfall v" QF_VERSION
                        R"( \(commit ([0-9a-f]{12}(-dirty)?|unknown)\)\n)");
  EXPECT_TRUE(std::regex_match(run.out, line)) << run.out;
  EXPECT_FALSE(fs::exists(data.str("d"))) << "--version opened the data folder";
}

}  // namespace

namespace {

// Screen shapes other than a portrait phone: autoplay either plays its run or says it cannot
// and exits 1; it never runs for ever.
TEST(CommandLine, AutoplayOnAnyScreenShapeEnds) {
  // 16x16 has to get past the option check that refuses 8x8, because exit code 2 is not accepted
  // below.
  for (const char* screen : {"16x16", "1920x1080", "4000x1000", "16384x16384"}) {
    SCOPED_TRACE(screen);
    TempDir data;
    const ProgramRun run =
        run_program({"--headless", "--autoplay", "--screen", screen, "--data-dir", data.str("d")});
    ASSERT_FALSE(run.timed_out) << "autoplay ran for ever";
    // Finishing the run is not required, but a failure must be autoplay's own report of being
    // stuck.
    if (run.exit_code != 0) {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_NE(run.err.find("autoplay made no progress"), std::string::npos) << run.err;
    }
  }
}

}  // namespace
