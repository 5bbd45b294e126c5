// The analytics reporter: exact events, level reports, the start, and the ad-revenue records
// with their three report cycles.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "data/const_app.h"
#include "platform/analytics/analytics.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "services/analytics/td_scenes.h"
#include "support/game_fixture.h"

namespace {

using json = nlohmann::ordered_json;

// Each test gets its own engine with a recording analytics service in place of a real one. The
// settings are loaded first because init reads the application id and the channel from them, and
// td then points at the reporter living in this engine's world.
struct AnalyticsTest : ::testing::Test {
  qf_test::GameFixture game;
  engine::RecordingAnalytics* sdk = nullptr;
  TdScenes* td = nullptr;
  void SetUp() override {
    ConstApp::load(game.engine().content_root());
    sdk = &game.engine().add_service(std::make_unique<engine::RecordingAnalytics>());
    td = &reporter();
  }
  TdScenes& reporter() { return TdScenes::Instance(game.engine().world()); }
};

TEST_F(AnalyticsTest, InstanceIsOneSurvivingObject) {
  EXPECT_EQ(&reporter(), td);
  EXPECT_EQ(td->game_object().name(), "TdScenes");
  EXPECT_TRUE(game.engine().world().survives_load(td->game_object()));
  // Loading a scene clears ordinary objects, so getting the same address afterwards shows that the
  // reporter was kept and not made again.
  ASSERT_TRUE(game.engine().scenes().load_now("Start", nullptr));
  EXPECT_EQ(&reporter(), td);
}

TEST_F(AnalyticsTest, CustomEventCarriesExactlyOneKeyAndValue) {
  td->event_custom("视频", "展示", "1");
  td->event_custom("Map_2", "进入", "1");
  ASSERT_EQ(sdk->records.size(), 2u);
  // Comparing whole records, not single fields, also fails on an extra parameter or a different
  // order of keys, since this JSON type keeps the order of insertion.
  EXPECT_EQ(sdk->records[0],
            json::parse(R"({"event":"custom","id":"视频","params":{"展示":"1"}})"));
  EXPECT_EQ(sdk->records[1],
            json::parse(R"({"event":"custom","id":"Map_2","params":{"进入":"1"}})"));

  td->event_dic("优惠墙", {{"a", "1"}, {"b", "two"}});
  EXPECT_EQ(sdk->records[2],
            json::parse(R"({"event":"custom","id":"优惠墙","params":{"a":"1","b":"two"}})"));
}

TEST_F(AnalyticsTest, LevelReportsByState) {
  td->event_lv(TdScenes::LV_BEGIN, "4", "");
  td->event_lv(TdScenes::LV_COMPLET, "4", "");
  td->event_lv(TdScenes::LV_FAILED, "5", "out of arrows");
  // 3 and -1 lie outside the three known states. They must send nothing, which the count of three
  // records below confirms for five calls.
  td->event_lv(3, "6", "");
  td->event_lv(-1, "6", "");
  ASSERT_EQ(sdk->records.size(), 3u);
  EXPECT_EQ(sdk->records[0], json::parse(R"({"event":"mission_begin","mission":"4"})"));
  EXPECT_EQ(sdk->records[1], json::parse(R"({"event":"mission_completed","mission":"4"})"));
  EXPECT_EQ(sdk->records[2],
            json::parse(R"({"event":"mission_failed","mission":"5","cause":"out of arrows"})"));
}

TEST_F(AnalyticsTest, InitStartsOnceWithTheChannelThenTheAnonymousProfile) {
  sdk->device = "device-42";
  td->init();
  td->init();
  // Two calls give two records, not four: the start and the profile. The profile comes second and
  // takes the device id as its account.
  ASSERT_EQ(sdk->records.size(), 2u);
  EXPECT_EQ(sdk->records[0], (json{{"event", "start"},
                                   {"app_id_given", true},
                                   {"channel", ConstApp::analytics_channel()}}));
  EXPECT_EQ(sdk->records[1], json::parse(R"({"event":"profile","account":"device-42","type":0})"));
}

TEST_F(AnalyticsTest, InitWithoutAValidIdDoesNotStart) {
  // Loading reports failure for an id of the wrong form, and init must then hold back the start.
  ASSERT_FALSE(ConstApp::load_text(R"({"td_app_id":"not-an-id"})", "test settings"));
  td->init();
  EXPECT_TRUE(sdk->of_kind("start").empty());
  // The settings are reached through static calls and are shared by the whole test program, so the
  // good ones are put back for tests that do not load them.
  ConstApp::load(game.engine().content_root());
}

TEST_F(AnalyticsTest, AdViewGivesOneRequestThenThreeSuccessReportsInThreeCycles) {
  long long now = 1700000000;
  // Replaces the clock with a local variable. The time in seconds becomes the order number, so the
  // test decides exactly when two views share an order and when they do not.
  td->time_stamp = [&] { return now; };
  td->ShowCharge("视频");
  td->ShowCharge("视频");  // the same second: dropped
  ASSERT_EQ(sdk->of_kind("charge_request").size(), 1u);
  EXPECT_EQ(
      sdk->of_kind("charge_request")[0],
      json::parse(R"({"event":"charge_request","order":"1700000000","item":"视频","amount":1.0,)"
                  R"("currency":"CNY","virtual_currency":1.0,"payment":"AD"})"));
  // The value is the number of success reports still owed for this order. It falls with each
  // cycle, and the entry is gone once all three are sent.
  EXPECT_EQ(td->ChargeDic.at("1700000000"), 3);

  // Moves the clock to 1700000001, so the view shown inside the loop gets a new order number and
  // is not dropped as a repeat.
  now += 1;
  std::vector<double> report_times;
  // 14 s x 60 frames is 840 frames, enough for three cycles of a little over three seconds with
  // room to notice a fourth.
  for (int f = 0; f < 60 * 14; ++f) {
    const size_t before = sdk->of_kind("charge_success").size();
    if (f == 60) td->ShowCharge("视频");  // a second view a second later is its own order
    game.frame();
    // One frame can send several reports, so each new one is stamped with the game time of the
    // frame in which it appeared.
    for (size_t i = before; i < sdk->of_kind("charge_success").size(); ++i)
      report_times.push_back(game.engine().time().time);
  }
  const auto reports = sdk->of_kind("charge_success");
  ASSERT_EQ(reports.size(), 6u);
  EXPECT_EQ(reports[0], json::parse(R"({"event":"charge_success","order":"1700000000"})"));
  for (int cycle = 0; cycle < 3; ++cycle) {
    // Both orders report in the same cycle, the older first, so the six reports come in pairs:
    // cycle 1 is at indexes 2 and 3.
    EXPECT_EQ(reports[2 * cycle]["order"], "1700000000");
    EXPECT_EQ(reports[2 * cycle + 1]["order"], "1700000001");
  }
  // Cycles are a little over three seconds apart.
  for (size_t i = 2; i < report_times.size(); i += 2) {
    // A step of two compares the first order with itself one cycle earlier, as index 2 with index
    // 0.
    EXPECT_GT(report_times[i] - report_times[i - 2], 3.0);
    EXPECT_LT(report_times[i] - report_times[i - 2], 3.1);
  }
  EXPECT_TRUE(td->ChargeDic.empty());
}

TEST_F(AnalyticsTest, TimeStampIsNowInWholeSeconds) {
  const long long before = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const long long stamp = TdScenes::GetTimeStamp();
  EXPECT_GE(stamp, before);
  // The stamp is cut to whole seconds and the clock may tick between the two readings, so an exact
  // match cannot be asked for.
  EXPECT_LE(stamp, before + 2);
}

TEST(AnalyticsWithoutService, SendsNothingAndKeepsCounting) {
  qf_test::GameFixture game;
  TdScenes& td = TdScenes::Instance(game.engine().world());
  td.init();
  td.event_custom("a", "b", "c");
  td.time_stamp = [] { return 5LL; };
  td.ShowCharge("视频");
  // Three cycles of just over three seconds end before ten seconds, so the record must be used up
  // although no service receives its reports.
  game.run_for(10.0);
  EXPECT_TRUE(td.ChargeDic.empty()) << "pending records still run their cycles";
}

// A directory for one test, named after the process and the test so that parallel runs do not
// share files. Anything left under the same name is removed first, and the directory goes when the
// object does.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    path = std::filesystem::temp_directory_path() /
           ("qf_analytics_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

std::vector<json> read_lines(const std::filesystem::path& file) {
  std::vector<json> out;
  std::ifstream in(file);
  // Parsing throws on a line that is cut short or not JSON, so reading a log this way also checks
  // that every line in it is whole.
  for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
  return out;
}

TEST(JsonLinesAnalytics, AppendsOneTimedLinePerReportAndKeepsTheDeviceId) {
  TempDir dir;
  const auto file = dir.path / "analytics.jsonl";
  std::string device;
  {
    engine::JsonLinesAnalytics sink(file.string());
    sink.start("5A0C3E91B7D24F68A1E9C02D7B3F4A86", "desk");
    sink.custom_event("视频", {{"展示", "1"}});
    device = sink.device_id();
  }
  {
    // Opens the same file after the first sink is gone, like a second run of the game. The id must
    // be read back, and the three lines counted below show that the log is added to and not
    // replaced.
    engine::JsonLinesAnalytics sink(file.string());
    EXPECT_EQ(sink.device_id(), device) << "one installation, one id";
    sink.mission_begin("1");
  }
  const auto lines = read_lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(device.size(), 32u);
  EXPECT_EQ(lines[0]["event"], "start");
  EXPECT_EQ(lines[1]["params"]["展示"], "1");
  EXPECT_EQ(lines[2]["mission"], "1");
  for (const auto& l : lines) EXPECT_TRUE(l["time"].is_number_integer());
  std::ifstream raw(file);
  const std::string all((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.find("5A0C3E91B7D24F68A1E9C02D7B3F4A86"), std::string::npos)
      << "the app id is a key";
}

// Level reports are written without building a record: each line is the one the JSON writer
// makes of it, escapes and text beyond ASCII included.
TEST(JsonLinesAnalytics, LevelReportLinesAreWhatTheJsonWriterMakes) {
  struct Case {
    const char* event;
    std::string mission;
    std::optional<std::string> cause;
  };
  // The awkward texts hold a quote, a backslash, a slash, named and unnamed control characters,
  // text beyond ASCII and an empty mission. A slash stays as it is, while control characters must
  // be escaped just as the JSON writer does it.
  const Case cases[] = {
      {"mission_begin", "4", std::nullopt},
      {"mission_completed", "12", std::nullopt},
      {"mission_failed", "7", std::string("out of arrows")},
      {"mission_failed", "a\"b\\c/", std::string("line\nnext\ttab\x01\x1f\b\f\r end")},
      {"mission_begin", "关卡3", std::nullopt},
      {"mission_failed", "9", std::string("箭用完了")},
      {"mission_begin", "", std::nullopt},
  };
  TempDir dir;
  const auto file = dir.path / "analytics.jsonl";
  {
    engine::JsonLinesAnalytics sink(file.string());
    for (const Case& c : cases) {
      const std::string event = c.event;
      if (event == "mission_begin")
        sink.mission_begin(c.mission);
      else if (event == "mission_completed")
        sink.mission_completed(c.mission);
      else
        sink.mission_failed(c.mission, *c.cause);
    }
  }
  std::ifstream in(file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    nlohmann::ordered_json expected;
    // The time cannot be known beforehand, so it is taken from the line itself. The other fields
    // come from the case, added in the order the log writes them because the comparison is on
    // text.
    expected["time"] = json::parse(line)["time"];
    expected["event"] = c.event;
    expected["mission"] = c.mission;
    if (c.cause) expected["cause"] = *c.cause;
    EXPECT_EQ(line, expected.dump());
  }
}

// The log stops growing: past its limit it becomes the one old file kept, and a new one begins,
// also across a restart.
TEST(JsonLinesAnalytics, AFullLogIsKeptAsTheOneOldFileAndANewOneBegun) {
  TempDir dir;
  const auto file = dir.path / "analytics.jsonl";
  // A line takes more than 40 bytes, so 300 of them pass 12,000 bytes and fill this limit more
  // than twice in each session.
  constexpr std::uintmax_t kLimit = 4096;
  for (int session = 0; session < 3; ++session) {
    engine::JsonLinesAnalytics sink(file.string(), kLimit);
    // The number tells session and position apart: session 2 writes 2000 to 2299, so 2299 must be
    // the last line in the current log.
    for (int i = 0; i < 300; ++i) sink.mission_begin(std::to_string(session * 1000 + i));
  }
  ASSERT_TRUE(std::filesystem::exists(file));
  ASSERT_TRUE(std::filesystem::exists(file.string() + ".1"));
  EXPECT_LE(std::filesystem::file_size(file), kLimit);
  EXPECT_LE(std::filesystem::file_size(file.string() + ".1"), kLimit);
  int files = 0;
  // The comparison gives 1 for a name that begins with the log's name, so the sum counts the
  // current log and every old one, whatever its ending.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path))
    files += entry.path().filename().string().rfind("analytics.jsonl", 0) == 0;
  EXPECT_EQ(files, 2) << "one old file kept, no more";
  // Every line whole, the newest last.
  const auto lines = read_lines(file);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["mission"], "2299");
  const auto old_lines = read_lines(file.string() + ".1");
  ASSERT_FALSE(old_lines.empty());
  // Numbers run on without a gap within a session. The last change of file falls inside session 2,
  // so the lines on either side of it must differ by exactly 1, and a line lost in the change
  // would show here.
  EXPECT_EQ(std::stoi(old_lines.back()["mission"].get<std::string>()) + 1,
            std::stoi(lines.front()["mission"].get<std::string>()))
      << "the old file ends where the new one begins";
}

TEST(JsonLinesAnalytics, UnwritablePlaceDropsReportsWithOneError) {
  TempDir dir;
  int errors = 0;
  // Counts error lines alone. The handler refers to a local variable, so the earlier sink is put
  // back before the test ends.
  auto previous = engine::set_log_sink([&](engine::LogLevel level, std::string_view) {
    errors += level == engine::LogLevel::Error;
  });
  // The parent directory was never created, so the log cannot be opened there. Two reports must be
  // dropped without a crash and cause one error between them, not one each.
  engine::JsonLinesAnalytics sink((dir.path / "missing" / "analytics.jsonl").string());
  sink.mission_begin("1");
  sink.mission_begin("2");
  engine::set_log_sink(previous);
  EXPECT_EQ(errors, 1);
}

}  // namespace
