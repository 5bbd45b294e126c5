// The layout check: the real program, headless, walked by tap scripts (tests/fixtures/layout/)
// into every screen a player meets, at the shapes players hold, writes what its interface shows
// (--ui-report). On each screen and shape: every control and text lies in the window and out of
// its insets, a tap anywhere on a control reaches it (nothing hidden lies over it), touch targets
// are at least 48 dp each way and letters at least 12 sp on a phone 360 dp wide, text has a 4.5:1
// contrast to what lies behind it and fits its box. Sizes are read in canvas units: the
// 1080-unit canvas spans such a phone's short side, 3 units to a dp, and on every larger window
// the canvas is drawn at least as large.
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

const fs::path kScripts = fs::path(QF_SOURCE_DIR) / "tests" / "fixtures" / "layout";

constexpr float kUnitsPerDp = 3.0f;
constexpr float kTargetDp = 48.0f;
constexpr float kTextSp = 12.0f;
constexpr float kContrast = 4.5f;

/// The game's content with the session's short maps and its 5 s ad break.
std::string session_content(const TempDir& dir) {
  const fs::path real = fs::path(QF_SOURCE_DIR) / "content";
  const fs::path root = dir.path() / "content";
  fs::create_directories(root / "Quiverfall" / "Prefabs");
  fs::create_directories(root / "levels");
  for (const auto& e : fs::directory_iterator(real)) {
    const fs::path name = e.path().filename();
    if (name != "Quiverfall" && name != "ads.json" && name != "levels")
      fs::create_symlink(e.path(), root / name);
  }
  fs::create_symlink(kSession / "ads.json", root / "ads.json");
  for (const auto& e : fs::directory_iterator(real / "Quiverfall"))
    if (e.path().filename() != "Prefabs")
      fs::create_symlink(e.path(), root / "Quiverfall" / e.path().filename());
  for (const auto& e : fs::directory_iterator(real / "Quiverfall" / "Prefabs"))
    if (e.path().filename() != "Holder.json")
      fs::create_symlink(e.path(), root / "Quiverfall" / "Prefabs" / e.path().filename());
  fs::create_symlink(kSession / "Holder.json", root / "Quiverfall" / "Prefabs" / "Holder.json");
  // The session's three short maps stand in for the first three, so a run ends in seconds.
  const std::set<std::string> short_maps = {"Map_0.json", "Map_1.json", "Map_2.json"};
  for (const auto& e : fs::directory_iterator(real / "levels")) {
    const std::string name = e.path().filename().string();
    fs::create_symlink(short_maps.count(name) ? kSession / name : e.path(), root / "levels" / name);
  }
  return root.string();
}

struct Shape {
  int width, height;
  std::string safe_area;  // --safe-area, empty for none
  std::string name() const {
    return std::to_string(width) + "x" + std::to_string(height) +
           (safe_area.empty() ? "" : " inset " + safe_area);
  }
};

struct State {
  std::string name;   // and the script's file name
  long long frames;   // the report is of the last one
  std::string map;    // --level, empty for the record's
  std::string shows;  // a control only this state shows: the script got there
};

// The phones first (the closed-shop check plays on them), then the browser's 412x915 page at a
// device pixel ratio of 2, and tablets upright and on their side.
const std::vector<Shape> kShapes = {
    {360, 640, ""},  {540, 960, ""},   {1080, 2400, ""}, {1440, 3120, "120,0,0,0"},
    {824, 1830, ""}, {1536, 2048, ""}, {2048, 1536, ""}};

const std::vector<State> kStates = {
    {"start", 40, "", "LoginCanvas/BtnStart"},
    {"main", 160, "", "MainCanvas/BtnShop"},
    {"settings", 220, "", "MainCanvas/SetLayer/Panel/Close"},
    {"shop_page1", 220, "", "MainCanvas/ShopLayer/Close"},
    {"shop_page2", 290, "", "MainCanvas/ShopLayer/Panel/ArrowGroup/ArrowView/Content/1/6"},
    {"shop_enemies", 260, "", "MainCanvas/ShopLayer/Panel/TabArrow"},
    {"about", 330, "", "MainCanvas/AboutPanel"},
    {"success", 660, "", "MainCanvas/SuccessLayer/Panel/Def"},
    {"ad_break", 720, "", "AdBreak/Close"},
    {"fail", 480, "2", "MainCanvas/FailedLayer/Panel/Restart"},
};

std::string where(const nlohmann::json& rect) {
  std::ostringstream s;
  s << "[" << rect[0].get<float>() << ", " << rect[1].get<float>() << ", " << rect[2].get<float>()
    << ", " << rect[3].get<float>() << "]";
  return s.str();
}

/// Every rule over one report; each failure names the control or text.
void check_report(const nlohmann::json& r, const std::string& state) {
  const float w = r["window"][0].get<float>(), h = r["window"][1].get<float>();
  const auto& in = r["insets"];
  const float left = in[3].get<float>(), top = in[0].get<float>();
  const float right = w - in[1].get<float>(), bottom = h - in[2].get<float>();
  const auto& column = r["safe_column"];
  auto inside = [&](const nlohmann::json& rect) {
    constexpr float e = 0.5f;
    return rect[0].get<float>() >= left - e && rect[1].get<float>() >= top - e &&
           rect[2].get<float>() <= right + e && rect[3].get<float>() <= bottom + e;
  };
  // A tap area behind the whole screen (the start area, a panel's tap-to-close backdrop) is
  // covered by the controls on it by design.
  auto backdrop = [&](const nlohmann::json& rect) {
    return rect[0].get<float>() <= column[0].get<float>() + 0.5f &&
           rect[1].get<float>() <= column[1].get<float>() + 0.5f &&
           rect[2].get<float>() >= column[2].get<float>() - 0.5f &&
           rect[3].get<float>() >= column[3].get<float>() - 0.5f;
  };
  bool shows = false;
  for (const auto& c : r["controls"]) {
    const std::string path = c["path"];
    shows = shows || path == state;
    if (path == "MainCanvas/AboutTouch") {
      // The nine-tap control: in the very top-right corner the insets leave, at every shape.
      EXPECT_NEAR(c["rect"][2].get<float>(), right, 0.5f) << path << " " << where(c["rect"]);
      EXPECT_NEAR(c["rect"][1].get<float>(), top, 0.5f) << path << " " << where(c["rect"]);
    }
    if (backdrop(c["rect"])) continue;
    EXPECT_TRUE(inside(c["rect"])) << path << " leaves the safe area: " << where(c["rect"]);
    EXPECT_EQ(c["reached"].get<int>(), 9)
        << path << ": only " << c["reached"] << " of 9 taps on it reach it";
    const float dp_x = c["size"][0].get<float>() / kUnitsPerDp;
    const float dp_y = c["size"][1].get<float>() / kUnitsPerDp;
    EXPECT_TRUE(dp_x >= kTargetDp - 0.01f && dp_y >= kTargetDp - 0.01f)
        << path << " is " << dp_x << " x " << dp_y << " dp";
  }
  for (const auto& t : r["texts"]) {
    const std::string path = t["path"];
    shows = shows || path.rfind(state + "/", 0) == 0;
    const std::string what = path + " \"" + t["text"].get<std::string>() + "\"";
    if (!t["clipped"].get<bool>()) {
      EXPECT_TRUE(inside(t["rect"])) << what << " leaves the safe area: " << where(t["rect"]);
    }
    const bool version = path.size() >= 8 && path.substr(path.size() - 8) == "/Version";
    const float sp = t["size"].get<float>() / kUnitsPerDp;
    if (!version) {
      EXPECT_GE(sp, kTextSp - 0.01f) << what << " is drawn at " << sp << " sp";
    }
    EXPECT_GE(t["contrast"].get<float>(), kContrast) << what;
    EXPECT_LE(t["width"].get<float>(), t["box"][0].get<float>() + 0.5f) << what << " runs out";
    EXPECT_LE(t["size"].get<float>(), t["box"][1].get<float>() + 0.5f) << what << " runs out";
  }
  EXPECT_TRUE(shows) << "the script did not reach this screen (no " << state << ")";
}

TEST(LayoutCheck, EveryScreenAtEveryShape) {
  const TempDir dir;
  const std::string content = session_content(dir);
  for (const Shape& shape : kShapes) {
    // The screens of one shape run side by side: each is its own short program run.
    std::vector<std::unique_ptr<Process>> runs;
    for (const State& s : kStates) {
      const fs::path run_dir = dir.path() / (std::to_string(shape.width) + "_" + s.name);
      fs::create_directories(run_dir);
      std::vector<std::string> args = {
          "--headless",
          "--content",
          content,
          "--data-dir",
          (run_dir / "data").string(),
          "--screen",
          std::to_string(shape.width) + "x" + std::to_string(shape.height),
          "--script",
          (kScripts / (s.name + ".txt")).string(),
          "--frames",
          std::to_string(s.frames),
          "--ui-report",
          (run_dir / "report.json").string()};
      if (!shape.safe_area.empty()) args.insert(args.end(), {"--safe-area", shape.safe_area});
      if (!s.map.empty()) args.insert(args.end(), {"--level", s.map});
      runs.push_back(std::make_unique<Process>(args, run_dir));
    }
    for (size_t i = 0; i < kStates.size(); ++i) {
      const State& s = kStates[i];
      SCOPED_TRACE(s.name + " at " + shape.name());
      const ProgramRun run = runs[i]->wait(std::chrono::minutes(3));
      ASSERT_FALSE(run.timed_out) << run.err;
      ASSERT_EQ(run.exit_code, 0) << run.err;
      const fs::path report =
          dir.path() / (std::to_string(shape.width) + "_" + s.name) / "report.json";
      const nlohmann::json r = nlohmann::json::parse(read_file(report), nullptr, false);
      ASSERT_TRUE(r.is_object()) << report;
      check_report(r, s.shows);
    }
  }
}

TEST(LayoutCheck, AClosedShopLeavesNothingThatTakesTheStartTap) {
  const TempDir dir;
  const std::string content = session_content(dir);
  for (const Shape& shape : std::vector<Shape>(kShapes.begin(), kShapes.begin() + 5)) {
    SCOPED_TRACE(shape.name());
    std::vector<std::string> args = {
        "--headless", "--verbose",
        "--content",  content,
        "--data-dir", dir.str(std::to_string(shape.width)),
        "--screen",   std::to_string(shape.width) + "x" + std::to_string(shape.height),
        "--script",   (kScripts / "shop_then_run.txt").string()};
    if (!shape.safe_area.empty()) args.insert(args.end(), {"--safe-area", shape.safe_area});
    const ProgramRun run = run_program(args, std::chrono::minutes(3));
    ASSERT_FALSE(run.timed_out) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The run that the last tap started ended and was reported; no skin was equipped by it.
    int ends = 0;
    for (const std::string& line : run.out_lines())
      ends += line.find("\"run_end\"") != std::string::npos;
    EXPECT_EQ(ends, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("shop: page 1"), std::string::npos) << "the swipe turned no page";
    EXPECT_EQ(run.err.find("equipped"), std::string::npos) << run.err;
  }
}

// A desktop window, a wide strip and a tiny window keep the portrait layout in a centred column:
// the player finds every button and plays a run through, as on a phone.
TEST(LayoutCheck, AutoplayPlaysOnLandscapeAndTinyWindows) {
  const TempDir dir;
  const std::string content = session_content(dir);
  std::vector<std::unique_ptr<Process>> runs;
  const std::vector<std::string> shapes = {"1920x1080", "4000x1000", "16x16"};
  for (const std::string& shape : shapes) {
    fs::create_directories(dir.path() / shape);
    runs.push_back(std::make_unique<Process>(
        std::vector<std::string>{"--headless", "--autoplay", "--runs", "2", "--content", content,
                                 "--data-dir", (dir.path() / shape / "data").string(), "--screen",
                                 shape},
        dir.path() / shape));
  }
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(shapes[i]);
    const ProgramRun run = runs[i]->wait(std::chrono::minutes(3));
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    int ends = 0;
    for (const std::string& line : run.out_lines())
      ends += line.find("\"run_end\"") != std::string::npos;
    EXPECT_EQ(ends, 2) << run.out << run.err;
  }
}

}  // namespace
