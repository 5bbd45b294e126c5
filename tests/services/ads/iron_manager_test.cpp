/*
 * Checks the ad facade against a scripted network: a request goes in through showVideo or
 * showOffer, the network's events come back while frames run, and the callback and the analytics
 * records show the result. Frames must therefore be run between a request and its checks. Most
 * video tests turn on one rule, that a request is paid at most once and only for its own video.
 * Tests without a video trace the single retry six seconds later by counting availability queries
 * and shows.
 */
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "services/ads/show_offerwall_script.h"
#include "services/ads/show_rewarded_video_script.h"

namespace {

using engine::RewardedOutcome;
using qf_test::AdsTest;

TEST_F(AdsTest, InitRunsItsStepsInOrderOnceAndNeverLogsTheKey) {
  IronManager& m = ads();
  // The ads() helper has already called Init, so with this call and the next one it runs three
  // times on the same facade.
  m.Init();
  facade()->Init();

  EXPECT_EQ(net->init_calls, 1);
  EXPECT_EQ(net->app_key, "8d3f1a2c7");
  EXPECT_EQ(m.appKey, "8d3f1a2c7");
  EXPECT_TRUE(net->client_side_callbacks);
  const std::vector<std::string> order = {"set_client_side_callbacks", "advertiser_id",
                                          "validate_integration", "init", "load_interstitial"};
  // Comparing the whole list checks more than the order: a step repeated by the later Init calls
  // would make it longer and fail here.
  EXPECT_EQ(net->calls, order);
  // Analytics starts first, and only once.
  ASSERT_FALSE(analytics->records.empty());
  EXPECT_EQ(analytics->records.front()["event"], "start");
  EXPECT_EQ(analytics->of_kind("start").size(), 1u);
  // One handler per event: a second Init registers nothing more.
  EXPECT_EQ(net->rewarded_video_events().rewarded.slot_count(), 1u);
  EXPECT_EQ(net->offerwall_events().credited.slot_count(), 1u);
  EXPECT_EQ(net->banner_events().loaded.slot_count(), 1u);
  EXPECT_EQ(net->interstitial_events().ready.slot_count(), 1u);
  EXPECT_EQ(lines_with("8d3f1a2c7"), 0);
  EXPECT_EQ(m.sdkVer, "v1.9.3");
}

TEST_F(AdsTest, InstanceKeepsOneFacadeThatSurvivesSceneLoads) {
  IronManager* first = facade();
  EXPECT_EQ(facade(), first);
  EXPECT_EQ(first->game_object().name(), "IronManager");
  EXPECT_TRUE(game.engine().world().survives_load(first->game_object()));
}

TEST_F(AdsTest, InstanceAddsTheFacadeToTheSceneObjectNamedIronManager) {
  // The object exists before the facade is first asked for, so Instance has to find it by name and
  // add the component there instead of creating a second object. It must also mark the found
  // object to survive scene loads.
  engine::GameObject& placed = game.engine().world().create_object("IronManager");
  IronManager* m = facade();
  EXPECT_EQ(&m->game_object(), &placed);
  EXPECT_TRUE(game.engine().world().survives_load(placed));
}

TEST_F(AdsTest, RewardRunsTheCallbackOnceAndReportsIt) {
  IronManager& m = ads();
  int paid = 0;
  m.showVideo([&] { ++paid; });
  EXPECT_EQ(paid, 0);  // nothing before the network's events arrive on the main loop
  game.frames(30);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(custom_events("视频", "展示"), 1);
  EXPECT_EQ(custom_events("视频", "激励成功"), 1);
  EXPECT_EQ(analytics->of_kind("charge_request").size(), 1u);
}

struct NoRewardCase {
  const char* name;
  RewardedOutcome outcome;
};

// Joins the ads fixture with a parameter, so each way of ending without a reward runs as its own
// test with a fresh engine and network.
class AdsNoRewardTest : public AdsTest, public ::testing::WithParamInterface<NoRewardCase> {};

TEST_P(AdsNoRewardTest, AVideoThatEndsWithoutRewardNeverCallsBack) {
  IronManager& m = ads();
  net->set_rewarded_outcome(GetParam().outcome);
  int paid = 0;
  m.showVideo([&] { ++paid; });
  // At 60 frames a second this is ten seconds, well past the six-second retry, so a wrongly
  // started second show would be counted below.
  game.frames(600);
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(net->rewarded_shows, 1);  // the retry is for "no video", not for a video that failed
  EXPECT_EQ(custom_events("视频", "激励成功"), 0);
  EXPECT_TRUE(analytics->of_kind("charge_request").empty());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, AdsNoRewardTest,
                         ::testing::Values(NoRewardCase{"ClosedWithoutReward",
                                                        RewardedOutcome::ClosedWithoutReward},
                                           NoRewardCase{"ShowFailed", RewardedOutcome::ShowFailed}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(AdsTest, NoVideoRetriesOnceAfterSixSecondsThenLapsesAndALaterRequestWorks) {
  IronManager& m = ads();
  net->set_rewarded_available(false);
  int a = 0;
  m.showVideo([&] { ++a; });
  // Each attempt asks the network once whether a video is available, so this count shows how many
  // attempts were made even when nothing is shown.
  EXPECT_EQ(net->availability_queries, 1);
  game.run_for(5.9);
  EXPECT_EQ(net->availability_queries, 1);
  // Together with the 5.9 seconds before, 6.1 seconds have passed, so the second query must fall
  // between the two checks.
  game.run_for(0.2);
  EXPECT_EQ(net->availability_queries, 2);
  // The retry also finds no video. Twenty more seconds without a third query show that the request
  // has lapsed.
  game.run_for(20.0);
  EXPECT_EQ(net->availability_queries, 2);
  EXPECT_EQ(net->rewarded_shows, 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(custom_events("视频", "展示"), 0);

  net->set_rewarded_available(true);
  int b = 0;
  m.showVideo([&] { ++b; });
  game.frames(10);
  EXPECT_EQ(b, 1);
  // The lapsed request stays unpaid even though a later video has paid, so callbacks do not pile
  // up from one request to the next.
  EXPECT_EQ(a, 0);
}

TEST_F(AdsTest, TheRetryShowsAVideoThatArrivedMeanwhileWithoutAShowReport) {
  IronManager& m = ads();
  net->set_rewarded_available(false);
  int paid = 0;
  m.showVideo([&] { ++paid; });
  game.run_for(3.0);
  net->set_rewarded_available(true);
  // This reaches 5.9 seconds after the request. A video has been available since second 3, but the
  // facade waits for its retry time rather than reacting to the change.
  game.run_for(2.9);
  EXPECT_EQ(net->rewarded_shows, 0);
  game.run_for(0.5);
  EXPECT_EQ(net->rewarded_shows, 1);
  game.frames(10);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(custom_events("视频", "展示"), 0);
}

TEST_F(AdsTest, ANewerRequestReplacesAWaitingRetry) {
  IronManager& m = ads();
  net->set_rewarded_available(false);
  m.showVideo([] {});
  game.run_for(3.0);
  int b = 0;
  m.showVideo([&] { ++b; });
  game.run_for(1.0);
  net->set_rewarded_available(true);
  // The first request was made at 0 s and this moment is 6.5 s, so its retry at 6 s would have
  // found a video. The second was made at 3 s and is due at 9 s, which the next wait passes by
  // reaching 9.5 s.
  game.run_for(2.5);  // the first request's retry time has passed
  EXPECT_EQ(net->rewarded_shows, 0);
  game.run_for(3.0);
  EXPECT_EQ(net->rewarded_shows, 1);
  game.frames(10);
  EXPECT_EQ(b, 1);

  // A request that shows at once also ends a retry still waiting.
  net->set_rewarded_available(false);
  m.showVideo([] {});
  game.run_for(1.0);
  net->set_rewarded_available(true);
  int c = 0;
  m.showVideo([&] { ++c; });
  // The waiting retry was due six seconds after its request, and nine have passed by the end. The
  // total of 2 is one show from the first half of the test and one for this request.
  game.run_for(8.0);
  EXPECT_EQ(net->rewarded_shows, 2);
  EXPECT_EQ(c, 1);
}

TEST_F(AdsTest, ARequestWhileAVideoIsOpenIsRefusedAndTheOpenVideoPaysItsOwn) {
  IronManager& m = ads();
  int a = 0, b = 0;
  const RewardClaim first = m.showVideo([&] { ++a; });
  // Before the network has even put the video on screen: a second tap starts nothing.
  const RewardClaim second = m.showVideo([&] { ++b; });
  EXPECT_TRUE(first.showing());
  EXPECT_FALSE(second);
  // A refused request gives back an empty claim, which is false and not pending, so a caller can
  // tell at once that its callback will not run.
  EXPECT_FALSE(second.pending());
  EXPECT_TRUE(m.video_open());
  game.frames(30);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(net->rewarded_shows, 1);
  EXPECT_TRUE(first.paid());
  EXPECT_FALSE(m.video_open()) << "closed";
}

// Late or repeated reward events, and the reward of a video shown for a request given up, pay
// nothing: each request pays at most once.
TEST_F(AdsTest, StaleRewardsPayNothing) {
  IronManager& m = ads();
  int a = 0;
  m.showVideo([&] { ++a; });
  game.frames(10);
  ASSERT_EQ(a, 1);
  net->push_rewarded();
  game.frame();
  EXPECT_EQ(a, 1) << "the same request is not paid twice";

  net->push_rewarded();  // nobody asked
  game.frame();
  EXPECT_EQ(a, 1);

  int b = 0;
  net->set_rewarded_available(false);
  RewardClaim waiting = m.showVideo([&] { ++b; });
  EXPECT_TRUE(waiting.pending());
  // Withdrawing happens while the request waits for its retry. The video becomes available before
  // the retry is due, so only the withdrawal can keep the show count at 1.
  waiting.withdraw();
  net->set_rewarded_available(true);
  game.run_for(7.0);
  EXPECT_EQ(net->rewarded_shows, 1) << "a withdrawn request shows no video at its retry";
  net->push_rewarded();
  game.frame();
  EXPECT_EQ(b, 0);

  // A video that closes without paying settles its request; a stray reward later pays nothing.
  net->set_rewarded_outcome(RewardedOutcome::ClosedWithoutReward);
  int c = 0;
  const RewardClaim unpaid = m.showVideo([&] { ++c; });
  game.frames(10);
  EXPECT_FALSE(unpaid.pending());
  net->push_rewarded();
  game.frame();
  EXPECT_EQ(c, 0);
}

TEST_F(AdsTest, ACallbackMayAskForAnotherVideoWhileItRuns) {
  IronManager& m = ads();
  int first = 0, second = 0;
  RewardClaim inner;
  // Big enough to live on the heap, and read after the request: a callback destroyed while it
  // runs shows up here.
  const std::string tag(64, 'a');
  m.showVideo([&first, &second, &inner, tag] {
    // Refused: this video is still on screen.
    inner = IronManager::Instance()->showVideo([&second] { ++second; });
    // The captured text is 64 characters long, so 64 / 64 adds exactly 1 for each run, and the sum
    // still depends on reading the capture after the inner request.
    first += static_cast<int>(tag.size() / 64);
  });
  game.frames(30);
  EXPECT_EQ(first, 1);
  EXPECT_FALSE(inner);
  // Once it has closed, a new request works.
  m.showVideo([&second] { ++second; });
  game.frames(30);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 1);
}

TEST_F(AdsTest, ACallbackOfADestroyedScreenIsNotRun) {
  IronManager& m = ads();
  engine::GameObject& screen = game.engine().world().create_object("SuccessLayer");
  auto& owner = screen.add_component<engine::Component>();
  int paid = 0;
  // The overload with an owner ties the callback to that component. The owner is destroyed while
  // the video is under way, and the reward that follows must not reach a callback whose screen is
  // gone.
  m.showVideo(owner, [&] { ++paid; });
  game.engine().world().destroy_immediate(screen);
  game.frames(30);
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(custom_events("视频", "激励成功"), 1);  // the view itself still counts
}

TEST_F(AdsTest, WithNoCrossPromotionAnswerBothButtonsAreHiddenAndClicksDoNothing) {
  IronManager& m = ads();
  auto& more = game.engine().world().create_object("more").add_component<engine::UiButton>();
  auto& rate = game.engine().world().create_object("share").add_component<engine::UiButton>();
  m.SetTowButton(&more, &rate);
  game.frames(5);
  EXPECT_FALSE(more.game_object().active_self());
  EXPECT_FALSE(rate.game_object().active_self());
  EXPECT_EQ(m.btnMoreGame.get(), &more);
  EXPECT_EQ(m.btnAppraise.get(), &rate);
  EXPECT_FALSE(m.moreGame_URL(true));
  EXPECT_FALSE(m.appraise_URL(true));
  // Counts cannot be negative, so a sum of 0 means that neither button sent a request event.
  EXPECT_EQ(custom_events("更多游戏", "请求") + custom_events("评价", "请求"), 0);
  EXPECT_EQ(review->requests, 0);
}

TEST_F(AdsTest, SetTowButtonAcceptsAMissingButton) {
  IronManager& m = ads();
  auto& rate = game.engine().world().create_object("share").add_component<engine::UiButton>();
  m.SetTowButton(nullptr, &rate);
  EXPECT_FALSE(m.btnMoreGame);
  EXPECT_FALSE(rate.game_object().active_self());
}

TEST_F(AdsTest, OfferwallCreditsReachTheCallbackAndAreReported) {
  IronManager& m = ads();
  net->set_offerwall_available(true);
  net->set_offerwall_credits(40);
  std::vector<int> credited;
  m.showOffer([&](int c) { credited.push_back(c); });
  game.frames(5);
  EXPECT_EQ(credited, std::vector<int>{40});
  EXPECT_EQ(custom_events("优惠墙", "请求"), 1);
  EXPECT_EQ(custom_events("优惠墙", "展示"), 1);
  EXPECT_EQ(custom_events("优惠墙", "激励成功"), 1);
}

TEST_F(AdsTest, OfferwallUnavailableKeepsTheCallbackAndUnreadableCreditsPayNothing) {
  IronManager& m = ads();
  std::vector<int> credited;
  m.showOffer([&](int c) { credited.push_back(c); });
  game.frames(3);
  EXPECT_EQ(net->offerwall_shows, 0);
  EXPECT_EQ(custom_events("优惠墙", "请求"), 1);
  EXPECT_EQ(custom_events("优惠墙", "展示"), 0);

  // Each value breaks a different rule: no digits, empty, negative, too large for a 32-bit int,
  // and digits followed by a letter. None may be paid in part, so "12x" must not become 12.
  for (const char* bad : {"abc", "", "-5", "99999999999", "12x"})
    net->push_offerwall_credit({{"credits", bad}});
  // A running total without the credits entry is not a payment and must not be taken for one.
  net->push_offerwall_credit({{"totalCredits", "7"}});
  game.frame();
  EXPECT_TRUE(credited.empty());
  EXPECT_EQ(custom_events("优惠墙", "激励成功"), 0);

  // Pays 5 and not the total of 45. It also shows that the callback given while the offerwall was
  // unavailable is still held, and that the unreadable credits did not use it up.
  net->push_offerwall_credit({{"credits", "5"}, {"totalCredits", "45"}});
  game.frame();
  EXPECT_EQ(credited, std::vector<int>{5});
}

TEST_F(AdsTest, PauseIsPassedToTheNetwork) {
  IronManager& m = ads();
  m.onApplicationPause(true);
  m.onApplicationPause(false);
  EXPECT_EQ(net->pauses, (std::vector<bool>{true, false}));
}

TEST_F(AdsTest, WithoutANetworkEverythingIsQuiet) {
  // A second engine, separate from the fixture's own, to which this test adds no ad network,
  // analytics or review service.
  qf_test::GameFixture bare;
  IronManager* m = IronManager::Instance(bare.engine());
  m->Init();
  int paid = 0;
  m->showVideo([&] { ++paid; });
  m->showOffer([&](int) { ++paid; });
  m->onApplicationPause(true);
  m->OpenReview();
  // Seven seconds also take in the moment when a retry would fall due, so that path is run without
  // a network too.
  bare.run_for(7.0);
  EXPECT_EQ(paid, 0);
}

}  // namespace
