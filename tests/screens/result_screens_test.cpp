#include <climits>

#include <gtest/gtest.h>

#include <algorithm>

#include "run/game_controller.h"
#include "screens/coin_animation.h"
#include "screens/missioin_success_helper.h"
#include "screens_fixture.h"

namespace qf_test {
namespace {

using KestrelQuiverfall::MissioinSuccessHelper;

TEST(SuccessReward, TruncatesTowardZeroAndNeverGoesNegative) {
  struct Case {
    float magnification;
    int residual;
    int reward;
    int tripled;
  };
  for (const Case c :
       {Case{2.5f, 7, 17, 51}, Case{1.0f, 0, 0, 0}, Case{5.0f, 3, 15, 45}, Case{1.3f, 10, 13, 39},
        Case{5.0f, INT_MAX, INT_MAX, INT_MAX}, Case{-1.0f, 4, 0, 0},
        Case{1.0f, INT_MAX / 3 + 1, INT_MAX / 3 + 1, INT_MAX}}) {
    SCOPED_TRACE(testing::Message() << c.magnification << " x " << c.residual);
    const int reward = MissioinSuccessHelper::reward_for(c.magnification, c.residual);
    if (c.residual > (1 << 24)) {
      // Beyond float precision only the bound matters.
      EXPECT_GE(reward, c.reward - 256);
    } else {
      EXPECT_EQ(reward, c.reward);
    }
    EXPECT_EQ(MissioinSuccessHelper::tripled(c.reward), c.tripled);
  }
}

class SuccessScreenTest : public ScreensTest {
 protected:
  MissioinSuccessHelper& open(int reward) {
    ui->hide_ui();
    ui->show_mission_success();
    auto& helper = get<MissioinSuccessHelper>("SuccessLayer");
    helper.coin = reward;  // no run was played: set the pot's outcome directly
    game.run_for(2.0);     // the layer waits for the fireworks, then pops in
    return helper;
  }
};

TEST_F(SuccessScreenTest, OpeningAdvancesAndSavesTheLevelAndWrapsTheMaps) {
  record().default_model_level = 29;
  record().realy_level = holder().all_ - 1;
  const int writes = game.prefs->writes;
  open(0);
  EXPECT_EQ(record().default_model_level, 30);
  EXPECT_EQ(record().realy_level, 0);
  EXPECT_GT(game.prefs->writes, writes) << "saved at once, before any claim";
  const std::string saved = game.prefs->values.at("KestrelMossvaleKestrelQuiverfall.PlayerData");
  EXPECT_NE(saved.find("\"default_model_level\":30"), std::string::npos) << saved;
  EXPECT_EQ(custom_events("Map_" + std::to_string(holder().all_ - 1), "完成"), 1)
      << "reported with the map before the advance";
}

// The step the run ended on is named on the result, the way its label reads on the podium.
TEST_F(SuccessScreenTest, ShowsTheRunsMultiplier) {
  // Only the run's outcome is needed: a controller with no level to play.
  auto* gc = &game.engine()
                  .world()
                  .create_object("Game")
                  .add_component<KestrelQuiverfall::GameController>();
  ASSERT_EQ(KestrelQuiverfall::GameController::instance, gc);
  for (const auto& [magnification, shown] :
       {std::pair{2.4f, "X2.4"}, std::pair{3.0f, "X3.0"}, std::pair{0.0f, ""}}) {
    gc->update_magnification(magnification);
    open(10);
    EXPECT_EQ(get<engine::UiText>("SuccessLayer/Panel/Multiplier").text, shown);
  }
}

TEST_F(SuccessScreenTest, PlainClaimPaysOnceFliesCoinsAndClosesTheScreen) {
  record().coin = 100;
  open(17);
  const auto ticks = [&] {
    return std::count(game.audio->played.begin(), game.audio->played.end(), "coinWave");
  };
  tap("SuccessLayer/Panel/Def");
  EXPECT_EQ(ticks(), 0) << "no wave is heard before the first coins reach the counter";
  EXPECT_EQ(record().coin, 117);
  EXPECT_NE(get<engine::UiText>("CoinCounter/CoinText").text, "117")
      << "paid at once, but the counter climbs only as the coins land";
  auto& flight = get<KestrelQuiverfall::CoinAnimation>("CoinFlight");
  EXPECT_EQ(flight.flights(), 1);
  EXPECT_GT(at("CoinFlight").transform().child_count(), 0);
  tap("SuccessLayer/Panel/Def");
  tap("SuccessLayer/Panel/Doub");
  EXPECT_EQ(record().coin, 117) << "a second claim pays nothing";
  EXPECT_EQ(net->rewarded_shows, 0);

  game.run_for(1.5);  // 1 s wait, then the exit animation
  EXPECT_FALSE(at("SuccessLayer").active_self());
  game.run_for(0.6);  // the buttons slide back in
  EXPECT_TRUE(ui->can_start_game);
  EXPECT_EQ(get<engine::UiText>("CoinCounter/CoinText").text, "117");
  EXPECT_GE(ticks(), 5) << "the climb ticks wave by wave";
  EXPECT_LE(ticks(), 10);
}

TEST_F(SuccessScreenTest, VideoClaimPaysThreeTimesOnlyWhenRewarded) {
  record().coin = 0;
  net->set_rewarded_outcome(engine::RewardedOutcome::ClosedWithoutReward);
  open(17);
  tap("SuccessLayer/Panel/Doub");
  game.run_for(0.5);
  EXPECT_EQ(record().coin, 0) << "closed without reward: nothing paid";
  EXPECT_TRUE(at("SuccessLayer").active_self()) << "still waiting for a claim";
  EXPECT_EQ(custom_events("观看激励视频", "结算三倍领取"), 1);

  net->set_rewarded_outcome(engine::RewardedOutcome::Rewarded);
  game.audio->played.clear();
  tap("SuccessLayer/Panel/Doub");
  EXPECT_EQ(get<KestrelQuiverfall::CoinAnimation>("CoinFlight").flights(), 0)
      << "no coins fly under the video";
  game.run_for(0.5);
  EXPECT_EQ(record().coin, 51);
  EXPECT_GE(get<KestrelQuiverfall::CoinAnimation>("CoinFlight").flights(), 1)
      << "the coins fly once the video has closed";
  EXPECT_NE(get<engine::UiText>("CoinCounter/CoinText").text, "51")
      << "the counter climbs as they land instead of showing the total at once";
  EXPECT_EQ(std::count(game.audio->played.begin(), game.audio->played.end(), "rewardJingle"), 1);
  tap("SuccessLayer/Panel/Def");
  EXPECT_EQ(record().coin, 51) << "the reward closed the claim";
  game.run_for(1.5);
  EXPECT_FALSE(at("SuccessLayer").active_self());
  game.run_for(1.0);
  EXPECT_EQ(get<engine::UiText>("CoinCounter/CoinText").text, "51");
}

// Taps that come before the video is on screen (the network answers a frame later, or no video
// is loaded and the 6 s retry is waiting) must still end in one reward of the right size.
struct TapOrder {
  const char* name;
  bool video_ready;     // a video is loaded at the first tap
  const char* taps;     // D = ×3, P = plain claim, all in one frame
  bool video_by_retry;  // a video has arrived by the time of the 6 s retry
  int paid;
};

class SuccessTapOrderTest : public SuccessScreenTest,
                            public ::testing::WithParamInterface<TapOrder> {};

TEST_P(SuccessTapOrderTest, PaysOneRewardOnce) {
  const TapOrder& c = GetParam();
  record().coin = 0;
  net->set_rewarded_available(c.video_ready);
  MissioinSuccessHelper& screen = open(17);
  for (const char* t = c.taps; *t; ++t) {
    if (*t == 'D')
      screen.on_click_double();
    else
      screen.on_click_default();
  }
  game.run_for(1.0);
  net->set_rewarded_available(c.video_by_retry);
  game.run_for(7.0);  // past the retry
  // A repeated reward event (networks do send them) finds nothing to pay.
  net->push_rewarded();
  game.run_for(1.0);
  EXPECT_EQ(record().coin, c.paid);
  EXPECT_LE(net->rewarded_shows, 1) << "never a second video for one result";
}

INSTANTIATE_TEST_SUITE_P(Taps, SuccessTapOrderTest,
                         ::testing::Values(TapOrder{"TripleTwice", true, "DD", true, 51},
                                           TapOrder{"TripleThenPlain", true, "DP", true, 51},
                                           TapOrder{"TripleTwiceNoVideoYet", false, "DD", true, 51},
                                           TapOrder{"TripleThenPlainNoVideoYet", false, "DP", true,
                                                    17},
                                           TapOrder{"PlainThenTriple", true, "PD", true, 17},
                                           TapOrder{"TripleNoVideoEver", false, "D", false, 0}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(SuccessScreenTest, ReviewIsAskedOnceAProcess) {
  open(0);
  game.run_for(2.0);
  EXPECT_EQ(review->requests, 1);
  ui->show_mission_success();
  game.run_for(2.0);
  EXPECT_EQ(review->requests, 1);
  EXPECT_EQ(record().default_model_level, 2);
}

TEST_F(ScreensTest, FailureReportsAndReloadsTheSameLevel) {
  record().realy_level = 1;
  record().default_model_level = 4;
  const int writes = game.prefs->writes;
  ui->hide_ui();
  ui->show_mission_failed();
  game.run_for(1.5);  // the player sees the swarm fall first
  EXPECT_EQ(custom_events("Map_1", "失败"), 1);
  EXPECT_EQ(review->requests, 0);
  tap("FailedLayer/Panel/Restart");
  game.run_for(0.5);
  EXPECT_FALSE(at("FailedLayer").active_self());
  game.run_for(0.6);
  EXPECT_TRUE(ui->can_start_game);
  EXPECT_EQ(record().realy_level, 1);
  EXPECT_EQ(get<engine::UiText>("LevelLabel/LevelText").text, "5");
  EXPECT_EQ(game.prefs->writes, writes) << "a failure saves nothing";
}

}  // namespace
}  // namespace qf_test
