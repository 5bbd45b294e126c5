/*
 * Checks the ad network that plays its own timed break instead of a real video, and the settings
 * it is built from. Showing a video starts a countdown in game time, and the events reach the game
 * as frames run, so each test steps the game and compares the recorded event list. A break without
 * a player closes itself, while one with a player waits for close_pressed. The settings tests
 * cover a missing, partly wrong and unreadable file and the one shipped with the game.
 */
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ads/local_ad_network.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "services/ads/iron_manager.h"
#include "support/game_fixture.h"

namespace {

/// Records the rewarded-video events in the order the game receives them.
std::vector<std::string>& watch(engine::LocalAdNetwork& net, std::vector<std::string>& seen) {
  // The handlers stay connected for life and write into the caller's list by reference, so that
  // list has to stay in place for as long as events can arrive.
  auto& ev = net.rewarded_video_events();
  ev.opened.connect_for_life([&] { seen.push_back("opened"); });
  ev.started.connect_for_life([&] { seen.push_back("started"); });
  ev.ended.connect_for_life([&] { seen.push_back("ended"); });
  ev.rewarded.connect_for_life([&](const engine::AdPlacement&) { seen.push_back("rewarded"); });
  ev.closed.connect_for_life([&] { seen.push_back("closed"); });
  ev.show_failed.connect_for_life([&](const engine::AdError&) { seen.push_back("show_failed"); });
  return seen;
}

struct LocalNet {
  // The player flag chooses how a break ends: false lets it close by itself, true makes it wait
  // for a press. Settings left out keep their defaults, a video of five seconds.
  explicit LocalNet(bool player, engine::LocalAdSettings settings = {}) {
    net = &game.eng->add_service(
        std::make_unique<engine::LocalAdNetwork>(game.engine().time(), settings, player));
    net->init("8d3f1a2c7");
    watch(*net, seen);
    game.frame();
  }
  qf_test::GameFixture game;
  engine::LocalAdNetwork* net = nullptr;
  std::vector<std::string> seen;
};

TEST(LocalAdNetwork, HeadlessBreakCountsDownInGameTimePaysAndClosesItself) {
  LocalNet l(false);
  ASSERT_TRUE(l.net->is_rewarded_video_available());
  l.net->show_rewarded_video();
  l.game.frame();
  EXPECT_TRUE(l.net->showing());
  EXPECT_FALSE(l.net->is_rewarded_video_available());  // one break at a time
  EXPECT_EQ(l.seen, (std::vector<std::string>{"opened", "started"}));
  l.game.run_for(2.0);
  EXPECT_NEAR(l.net->seconds_left(), 3.0f, 0.05f);
  // The two seconds already run are 2 x 60 = 120 frames, so counting goes on from there. The limit
  // of 400 ends the loop if the reward never comes.
  int frames = 120;
  while (l.seen.size() < 4 && frames < 400) {
    l.game.frame();
    ++frames;
  }
  EXPECT_NEAR(frames, 300, 2);  // 5 s of game time at 60 frames a second
  EXPECT_EQ(l.seen, (std::vector<std::string>{"opened", "started", "ended", "rewarded"}));
  EXPECT_EQ(l.net->seconds_left(), 0.0f);
  // The close arrives one frame after the reward, so the game handles the payment while the break
  // is still open.
  l.game.frame();
  EXPECT_EQ(l.seen, (std::vector<std::string>{"opened", "started", "ended", "rewarded", "closed"}));
  EXPECT_FALSE(l.net->showing());
  EXPECT_TRUE(l.net->is_rewarded_video_available());
}

TEST(LocalAdNetwork, WithAPlayerTheBreakWaitsForCloseAndAnEarlyCloseForfeitsTheReward) {
  LocalNet l(true);
  l.net->show_rewarded_video();
  l.game.run_for(1.0);
  // One second into a five-second video, so neither "ended" nor "rewarded" may come before
  // "closed".
  l.net->close_pressed();
  l.game.frame();
  EXPECT_EQ(l.seen, (std::vector<std::string>{"opened", "started", "closed"}));

  l.seen.clear();
  l.net->show_rewarded_video();
  l.game.run_for(8.0);
  EXPECT_TRUE(l.net->showing());  // paid, but the player has not closed it yet
  EXPECT_EQ(l.seen, (std::vector<std::string>{"opened", "started", "ended", "rewarded"}));
  l.net->close_pressed();
  // The second press in the same frame must add nothing: four events and a single "closed" make
  // the five counted below.
  l.net->close_pressed();
  l.game.frame();
  EXPECT_EQ(l.seen.back(), "closed");
  EXPECT_EQ(l.seen.size(), 5u);
}

TEST(LocalAdNetwork, UnavailableOrFailingVideosReportAShowFailure) {
  for (bool fails : {false, true}) {
    engine::LocalAdSettings s;
    // One flag drives both cases. With false no video is available at all; with true a video is
    // available but its show fails. Both must give a single show_failed and no opened event.
    s.video_available = fails;  // available but set to fail, or not available at all
    s.video_show_fails = fails;
    LocalNet l(false, s);
    l.net->show_rewarded_video();
    l.game.run_for(6.0);
    EXPECT_EQ(l.seen, std::vector<std::string>{"show_failed"}) << "fails=" << fails;
    EXPECT_FALSE(l.net->showing());
  }
}

TEST(LocalAdNetwork, TheFacadePaysThroughTheLocalBreak) {
  LocalNet l(false);
  IronManager* m = IronManager::Instance(l.game.engine());
  m->Init();
  int paid = 0;
  m->showVideo([&] { ++paid; });
  // Ends half a second before the five-second video does. The next second crosses the end, and the
  // last ten show that the payment is not repeated.
  l.game.run_for(4.5);
  EXPECT_EQ(paid, 0);
  l.game.run_for(1.0);
  EXPECT_EQ(paid, 1);
  l.game.run_for(10.0);
  EXPECT_EQ(paid, 1);
}

class AdSettingsFile : public ::testing::Test {
 protected:
  void write(const std::string& text) { std::ofstream(path_) << text; }
  ~AdSettingsFile() override { std::remove(path_.c_str()); }
  std::string path_ = ::testing::TempDir() + "qf_ads_settings.json";
};

TEST_F(AdSettingsFile, MissingFileGivesTheDefaults) {
  engine::LocalAdSettings s;
  std::string error;
  // A missing file is no error: loading succeeds and the settings keep their defaults.
  EXPECT_TRUE(engine::load_local_ad_settings(path_ + ".none", s, error));
  EXPECT_TRUE(s.video_available);
  EXPECT_DOUBLE_EQ(s.video_seconds, 5.0);
}

TEST_F(AdSettingsFile, GoodValuesAreReadAndBadOnesNamedWhileTheRestIsKept) {
  write(
      R"({"ads_video_available": false, "ads_video_seconds": -1, "ads_offerwall_credits": 12, "ads_vidoe": 1})");
  engine::LocalAdSettings s;
  std::string error;
  // False reports that something was wrong, not that nothing was read. The two good values are
  // applied, the negative length leaves 5.0 in place, and the unknown name is reported in the
  // error.
  EXPECT_FALSE(engine::load_local_ad_settings(path_, s, error));
  EXPECT_FALSE(s.video_available);
  EXPECT_DOUBLE_EQ(s.video_seconds, 5.0);
  EXPECT_EQ(s.offerwall_credits, 12);
  EXPECT_NE(error.find("ads_video_seconds"), std::string::npos);
  EXPECT_NE(error.find("ads_vidoe"), std::string::npos);

  write("{ not json");
  engine::LocalAdSettings d;
  EXPECT_FALSE(engine::load_local_ad_settings(path_, d, error));
  EXPECT_NE(error.find("not a JSON object"), std::string::npos);
  // Text that cannot be parsed leaves the settings object at its defaults, so a caller can go on
  // with it after reporting the error.
  EXPECT_TRUE(d.video_available);
}

TEST(AdSettings, TheShippedFileIsValidAndBuildsTheDesktopNetwork) {
  engine::LocalAdSettings s;
  std::string error;
  EXPECT_TRUE(
      engine::load_local_ad_settings(std::string(QF_SOURCE_DIR) + "/content/ads.json", s, error))
      << error;
  qf_test::GameFixture game;
  // Built without a player, from the engine's own content, so this checks the path the desktop
  // game takes as well as the file itself.
  auto net = engine::make_local_ad_network(game.engine(), false);
  EXPECT_TRUE(net->settings().video_available);
  EXPECT_DOUBLE_EQ(net->settings().video_seconds, 5.0);
}

}  // namespace
