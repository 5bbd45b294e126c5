// The start-up figures: set-up steps in order, the first frame, the longest frame of the first
// seconds and the frames that loaded a scene; and the program printing them as one line.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/startup_report.h"
#include "tests/app/program_runner.h"

namespace KestrelQuiverfall {
namespace {

TEST(StartupReport, CountsStepsFirstFrameLongestFrameAndSceneLoads) {
  StartupReport report(60.0);
  report.mark("window");
  report.mark("renderer");
  EXPECT_EQ(report.first_frame_ms(), 0.0);
  report.frame_done(30.0, "Start");  // the first frame: its time is counted from launch
  EXPECT_GT(report.first_frame_ms(), 0.0);
  report.frame_done(5.0, "Start");
  report.frame_done(9.0, "QuiverfallGame");   // built the game scene at its end
  report.frame_done(70.0, "QuiverfallGame");  // the game scene's first draw
  report.frame_done(6.0, "QuiverfallGame");
  const nlohmann::ordered_json line = report.json();
  std::vector<std::string> steps;
  for (auto it = line["phases_ms"].begin(); it != line["phases_ms"].end(); ++it)
    steps.push_back(it.key());
  EXPECT_EQ(steps, (std::vector<std::string>{"window", "renderer", "first_frame"}));
  EXPECT_EQ(line["frames"], 5);
  EXPECT_EQ(line["longest_frame_ms"], 70.0) << "the first frame is counted on its own";
  EXPECT_EQ(line["longest_frame"], 3);
  EXPECT_EQ(line["median_frame_ms"], 9.0);
  ASSERT_EQ(line["scene_loads"].size(), 1u);
  EXPECT_EQ(line["scene_loads"][0]["scene"], "QuiverfallGame");
  EXPECT_EQ(line["scene_loads"][0]["frame"], 2);
  EXPECT_EQ(line["scene_loads"][0]["load_frame_ms"], 9.0);
  EXPECT_EQ(line["scene_loads"][0]["first_frame_ms"], 70.0);
}

TEST(StartupReport, FramesAfterTheWatchTimeAreNotCounted) {
  StartupReport report(0.0);
  report.frame_done(10.0, "Start");
  report.frame_done(500.0, "Start");  // real time has passed the watch time by now
  EXPECT_EQ(report.json()["longest_frame_ms"], 0.0);
}

TEST(StartupReport, TheProgramPrintsOneLineOnExitOnlyWhenAsked) {
  qf_app_test::TempDir data;
  const qf_app_test::ProgramRun plain = qf_app_test::run_program(
      {"--headless", "--frames", "30", "--autoplay", "--data-dir", data.str()});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.err.find("startup:"), std::string::npos);

  const qf_app_test::ProgramRun run = qf_app_test::run_program(
      {"--headless", "--frames", "30", "--autoplay", "--startup-report", "--data-dir", data.str()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::size_t at = run.err.find("startup: ");
  ASSERT_NE(at, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("startup: ", at + 1), std::string::npos) << "one line";
  const std::string text = run.err.substr(at + 9, run.err.find('\n', at) - at - 9);
  const auto line = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(line.is_discarded()) << text;
  EXPECT_GT(line["first_frame_ms"].get<double>(), 0.0);
  for (const char* step :
       {"engine", "record", "services", "renderer", "start_scene", "first_frame"})
    EXPECT_TRUE(line["phases_ms"].contains(step)) << step;
  EXPECT_EQ(line["frames"], 30);
  ASSERT_EQ(line["scene_loads"].size(), 1u) << "autoplay taps PLAY";
  EXPECT_EQ(line["scene_loads"][0]["scene"], "QuiverfallGame");
}

}  // namespace
}  // namespace KestrelQuiverfall
