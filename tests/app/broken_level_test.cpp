// A level file that cannot be read never locks the game: the next level that loads is played and
// reported as played, and with no level at all the program stops with an error.
#include <gtest/gtest.h>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

/// A copy of the shipped content with the given maps overwritten by text that is not a level.
std::string content_with_broken_maps(const TempDir& dir, const std::vector<int>& broken) {
  const fs::path root = dir.path() / "content";
  fs::copy(fs::path(QF_SOURCE_DIR) / "content", root, fs::copy_options::recursive);
  for (int i : broken)
    write_file(root / "levels" / ("Map_" + std::to_string(i) + ".json"),
               "{ \"name\": \"Map\", \"components\": [ {\"component\": \"NoSuchThing\"} ] }");
  return root.string();
}

/// Every shipped map, by the files under content/.
std::vector<int> every_map() {
  std::vector<int> maps;
  for (int i = 0; fs::exists(fs::path(QF_SOURCE_DIR) / "content/levels" /
                             ("Map_" + std::to_string(i) + ".json"));
       ++i)
    maps.push_back(i);
  return maps;
}

TEST(BrokenLevel, TheNextLevelIsPlayedAndReportedAsPlayed) {
  TempDir dir;
  const std::string content = content_with_broken_maps(dir, {0});
  const ProgramRun run = run_program({"--headless", "--autoplay", "--content", content,
                                      "--data-dir", dir.str("data"), "--frames", "7200"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("Map_0.json"), std::string::npos) << "the error names the file";
  const auto lines = run.out_lines();
  ASSERT_FALSE(lines.empty()) << run.err;
  const auto line = nlohmann::json::parse(lines.front(), nullptr, false);
  ASSERT_TRUE(line.is_object()) << lines.front();
  EXPECT_EQ(line["map"], 1) << "map 1 was played";
}

TEST(BrokenLevel, WithNoLevelThatLoadsTheProgramFails) {
  // Autoplay alone used to wait for ever; with --frames it used to stop with 0 as if all went well.
  for (bool frames : {false, true}) {
    SCOPED_TRACE(frames ? "--frames" : "no --frames");
    TempDir dir;
    const std::string content = content_with_broken_maps(dir, every_map());
    std::vector<std::string> args = {"--headless", "--autoplay", "--content",
                                     content,      "--data-dir", dir.str("data")};
    if (frames) args.insert(args.end(), {"--frames", "3000"});
    const ProgramRun run = run_program(args);
    EXPECT_FALSE(run.timed_out);
    EXPECT_NE(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("no level could be loaded"), std::string::npos) << run.err;
  }
}

}  // namespace
