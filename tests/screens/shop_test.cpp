/*
 * Drives the shop inside the real game scene by calling its handlers directly, then running the
 * simulated clock and reading what came of it. Results are read in several places that must agree:
 * the record in memory, its saved text, the tiles and their marks, the model on the stage and the
 * waiting swarm. Most tests start from ShopFlow, which opens the shop on a prepared record. Time
 * matters throughout, because the shop drops taps while the stage is changing skins, so a test has
 * to wait for the stage before its next tap. The last two tests leave ShopFlow aside, one for a
 * bare stage and one for damaged tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/overlays.h"
#include "platform/scene/mesh_renderer.h"
#include "screens/missioin_success_helper.h"
#include "screens/shop_fixture.h"
#include "support/log_capture.h"
#include "support/record_key.h"

namespace qf_test {
namespace {

using KestrelQuiverfall::ShopLayerHelper;

TEST_F(ShopTest, OpensOnTheEquippedSkinWithTwoPages) {
  open_game();
  open_shop();
  EXPECT_FALSE(ui->can_start_game);
  EXPECT_TRUE(stage->ready);
  EXPECT_EQ(stage_model(), "FishboneArrow");
  EXPECT_NE(content("0"), nullptr);
  EXPECT_NE(content("1"), nullptr);
  // Tiles sit six to a page, so the twelve skins fill pages 0 and 1 and there is no page 2.
  EXPECT_EQ(content("2"), nullptr);
  EXPECT_EQ(shop->arrow_count->game_object().get_component<engine::UiRectTransform>()->size.x,
            2 * ShopLayerHelper::kPageWidth);
}

// After a relaunch the record alone says which skin is on: its tile, and only its tile, says
// EQUIPPED from the shop's first look, before any tap.
TEST_F(ShopTest, TheRecordsSkinIsMarkedEquippedWhenTheShopOpens) {
  // This runs after the start scene has made the record and before the game scene builds the shop,
  // so the tiles are first drawn from the changed values.
  open_game([](KestrelQuiverfall::PlayerData& d) {
    d.skins[7].unlock = true;
    d.choice_arrow = 7;
  });
  open_shop();
  for (int k = 0; k < 12; ++k) {
    // A tile's path is its page, then its index over the whole table: skin 7 is on page 7 / 6 = 1,
    // at "1/7/choice".
    engine::GameObject* mark = content(std::to_string(k / 6) + "/" + std::to_string(k) + "/choice");
    ASSERT_NE(mark, nullptr) << k;
    EXPECT_EQ(mark->active_self(), k == 7) << k;
  }
}

}  // namespace
}  // namespace qf_test

namespace qf_test {
namespace {

using KestrelQuiverfall::PlayerData;

/// Arrows of the waiting swarm drawn with `model`.
int swarm_arrows_with(ShopTest&, const std::string& model) {
  auto* papa = KestrelQuiverfall::GameController::instance->arrow_papa.get();
  int n = 0;
  for (auto* m : papa->game_object().get_components_in_children<engine::MeshRenderer>())
    n += m->model == model;
  return n;
}

// The record as last written to the preferences. Comparing it with record() tells a change that
// was saved from one made in memory alone; it throws if nothing has been saved yet.
nlohmann::json saved(ShopTest& t) {
  return nlohmann::json::parse(t.game.prefs->values.at(kRecordKey));
}

// The shop open with skin 0 equipped, skin 5 also owned and two levels won, so both owned and
// locked tiles, within reach or not, are at hand.
class ShopFlow : public ShopTest {
 protected:
  void SetUp() override {
    open_game([](PlayerData& d) {
      d.default_model_level = 2;  // skins 1 and 2 can be had by video, 3 not yet
      d.unlock_skin(5);
    });
    open_shop();
  }
  // Returns once the stage is ready again: the change takes about 1.02 s, and 1.2 s leaves some
  // room. Tests that need the stage in mid-change call on_click_me themselves.
  void tap_tile(int k) {
    tile(k)->on_click_me();
    game.run_for(1.2);  // the change: 0.5 s out, a frame, 0.5 s in
  }
};

TEST_F(ShopFlow, TappingAnOwnedSkinEquipsSavesMovesTheMarkAndResetsTheSwarm) {
  tap_tile(5);
  EXPECT_EQ(record().choice_arrow, 5);
  EXPECT_EQ(saved(*this)["choice_arrow"], 5);
  EXPECT_TRUE(mark_shown(5));
  EXPECT_FALSE(shop->btn_unlock_arrow->active_self());
  EXPECT_EQ(stage_model(), "SpatulaArrow");
  EXPECT_GT(swarm_arrows_with(*this, "SpatulaArrow"), 0);
  // Looking for the old model as well shows that the swarm was replaced as a whole, not just added
  // to.
  EXPECT_EQ(swarm_arrows_with(*this, "FishboneArrow"), 0);

  tap_tile(0);
  EXPECT_EQ(record().choice_arrow, 0);
  EXPECT_FALSE(mark_shown(5));
  EXPECT_TRUE(mark_shown(0));
  EXPECT_GT(swarm_arrows_with(*this, "FishboneArrow"), 0);
  // The same skin again: equipped, saved and reset once more.
  const int writes = game.prefs->writes;
  tap_tile(0);
  // The saved choice is 0 before and after, so the contents could not show a second save; the
  // write counter does.
  EXPECT_GT(game.prefs->writes, writes);
  EXPECT_TRUE(mark_shown(0));
}

TEST_F(ShopFlow, LockedSkinsShowTheGetButtonOnlyWhenTheirRequirementIsMet) {
  tap_tile(3);  // asks for 3 wins, 2 won
  EXPECT_EQ(stage_model(), "RedArrow");
  EXPECT_FALSE(shop->btn_unlock_arrow->active_self());
  EXPECT_EQ(record().choice_arrow, 0) << "nothing equipped";
  // Sprite 1 stands for a requirement not yet met and sprite 0 for one that is. Skin 3 asks for 3
  // wins, so it shows sprite 1 at 2 wins and sprite 0 at 3.
  auto lock = [&](int k) { return tile(k)->locked_tips->get_component<engine::UiImage>()->sprite; };
  EXPECT_EQ(lock(3), tile(3)->locked_tips_fram[1]);
  EXPECT_EQ(tile(3)->need->text, "3");

  // A level won: the success screen refreshes every tile.
  record().default_model_level = 3;
  shop->update_tiles();
  EXPECT_EQ(lock(3), tile(3)->locked_tips_fram[0]);
  tap_tile(3);
  EXPECT_TRUE(shop->btn_unlock_arrow->active_self());
}

TEST_F(ShopFlow, GetUnlocksByVideoOnceTheVideoPays) {
  tap_tile(2);
  ASSERT_TRUE(shop->btn_unlock_arrow->active_self());
  // The outcome has to be chosen before the click, which is what starts the video.
  net->set_rewarded_outcome(engine::RewardedOutcome::Rewarded);
  shop->on_click_get();
  game.run_for(1.5);
  EXPECT_EQ(custom_events("观看激励视频", "获取新箭矢ID2"), 1);
  EXPECT_TRUE(record().skin_is_unlock(2));
  EXPECT_EQ(record().choice_arrow, 2);
  const nlohmann::json s = saved(*this);
  EXPECT_EQ(s["choice_arrow"], 2);
  EXPECT_EQ(s["skins"][2]["unlock"], true);
  EXPECT_FALSE(shop->btn_unlock_arrow->active_self());
  EXPECT_FALSE(tile(2)->locked_tips->active_self());
  EXPECT_TRUE(tile(2)->choice_tips->active_self());
  EXPECT_TRUE(mark_shown(2));
}

TEST_F(ShopFlow, ASecondTapOnGetWhileItsVideoIsOpenShowsNoSecondVideoAndPaysOnce) {
  tap_tile(2);
  net->set_rewarded_outcome(engine::RewardedOutcome::Rewarded);
  const int shows = net->rewarded_shows;
  shop->on_click_get();
  shop->on_click_get();  // the video is still on screen
  game.run_for(1.5);
  // Counted from the value before the clicks. No frame runs between the two calls, so the second
  // meets the first video still open.
  EXPECT_EQ(net->rewarded_shows, shows + 1);
  EXPECT_TRUE(record().skin_is_unlock(2));
  EXPECT_EQ(record().choice_arrow, 2);
}

TEST_F(ShopFlow, AVideoThatNeverPaysLeavesEverythingButTheEvent) {
  tap_tile(1);
  // The whole saved text is kept, so a change to any field of the record would show, not just one
  // to this skin.
  const std::string before = game.prefs->values.at(kRecordKey);
  for (auto outcome :
       {engine::RewardedOutcome::ClosedWithoutReward, engine::RewardedOutcome::ShowFailed}) {
    net->set_rewarded_outcome(outcome);
    shop->on_click_get();
    game.run_for(8.0);  // past the facade's one retry
  }
  // The event marks the request and not the reward: two clicks give two events although neither
  // video paid.
  EXPECT_EQ(custom_events("观看激励视频", "获取新箭矢ID1"), 2);
  EXPECT_EQ(game.prefs->values.at(kRecordKey), before);
  EXPECT_FALSE(record().skin_is_unlock(1));
  EXPECT_EQ(record().choice_arrow, 0);
  EXPECT_TRUE(tile(1)->locked_tips->active_self());
}

TEST_F(ShopFlow, TapsWhileTheStageChangesDoNothing) {
  tile(5)->on_click_me();
  // One frame is enough to start the change and far too short to end it.
  game.frame();
  ASSERT_FALSE(stage->ready);
  tile(0)->on_click_me();  // owned: would equip
  tile(2)->on_click_me();  // locked: would browse
  // Both kinds of tap are covered, as an owned tile and a locked one would each have moved this
  // index.
  EXPECT_EQ(shop->choice_item_index, 5);
  game.run_for(1.2);
  EXPECT_TRUE(stage->ready);
  EXPECT_EQ(stage_model(), "SpatulaArrow");
  EXPECT_EQ(record().choice_arrow, 5);
}

TEST_F(ShopFlow, TheEnemyTabShowsTheSquadsAndTurnsEveryShopActionIntoANoOp) {
  // Skin 2 can be had by video, so on the arrow tab "get" would open one. That leaves the enemy
  // tab as the reason nothing happens below.
  tap_tile(2);
  shop->on_click_enemy();
  EXPECT_FALSE(shop->arrow_group->active_self());
  EXPECT_TRUE(shop->enemy_group->active_self());
  EXPECT_FALSE(shop->stage->active_self()) << "the stage hides";
  EXPECT_EQ(shop->btn_enemy->sprite, shop->btn_enemy_fram[0]);
  EXPECT_EQ(shop->btn_arrow->sprite, shop->btn_arrow_fram[1]);

  const std::string before = game.prefs->values.at(kRecordKey);
  game.audio->played.clear();
  net->set_rewarded_outcome(engine::RewardedOutcome::Rewarded);
  tile(5)->on_click_me();                // a tile
  shop->on_click_arrow_page_count(1);    // a dot (the shop's own handler)
  shop->on_click_get();                  // "get": only its event
  shop->show_video_success_with_shop();  // a reward arriving anyway
  game.run_for(1.5);
  EXPECT_EQ(game.prefs->values.at(kRecordKey), before);
  EXPECT_EQ(shop->choice_item_index, 2);
  // Still -1, the value before a page has been chosen; a jump from the dot would have made it 1.
  EXPECT_EQ(shop->arrow_view->currentPageIndex, -1) << "no page jump";
  EXPECT_FALSE(record().skin_is_unlock(2));
  EXPECT_EQ(custom_events("观看激励视频", "获取新箭矢ID2"), 1);
  // The event above is logged even here, so the network's own call list is what proves that no
  // video was shown.
  EXPECT_TRUE(net->calls.empty() ||
              std::count(net->calls.begin(), net->calls.end(), "show_rewarded_video") == 0);
  int clicks = 0;
  for (const auto& s : game.audio->played) clicks += s == "click";
  EXPECT_EQ(clicks, 2) << "the tile's and get's clicks; the dot handler is silent on this tab";

  shop->on_click_arrow();
  game.run_for(1.2);
  EXPECT_TRUE(stage->ready);
  EXPECT_EQ(stage_model(), "ElemenlArrow") << "back on the browsed skin";
}

TEST_F(ShopFlow, HoldingAnArrowTurnsTheReadyStageOnly) {
  const float y0 = stage->transform().local_euler_angles().y;
  shop->on_left_down();
  game.frames(90);
  shop->on_left_up();
  // 90 frames at 1/60 s are 1.5 s, and the stage turns one degree a frame, or 60 degrees a second.
  EXPECT_NEAR(stage->transform().local_euler_angles().y - y0, 90.0f, 0.01f);
  EXPECT_EQ(stage->offset, 0.0f);

  tile(5)->on_click_me();
  game.frame();
  ASSERT_FALSE(stage->ready);
  const float y1 = stage->transform().local_euler_angles().y;
  shop->on_right_down();
  game.frames(20);
  EXPECT_FLOAT_EQ(stage->transform().local_euler_angles().y, y1);
  // Sliding off the button must end the turning just as letting go does, so offset returns to zero
  // here too.
  shop->on_right_out();
  EXPECT_EQ(stage->offset, 0.0f);
}

TEST_F(ShopFlow, DotsFollowThePageAndPageToRefusesAMissingPage) {
  auto dot = [&](int p) {
    return shop->arrow_page_count_papa->find(std::to_string(p) + "/Dot")
        ->game_object()
        .get_component<engine::UiImage>()
        ->sprite;
  };
  ASSERT_EQ(shop->arrow_page_count_papa->child_count(), 2);
  EXPECT_EQ(dot(0), shop->page_count_fram[1]) << "the shown page's dot is lit from the opening";
  EXPECT_EQ(dot(1), shop->page_count_fram[0]);
  int notified = 0;
  auto* view = shop->arrow_view.get();
  // Page positions are normalized scroll positions: with two pages, the first rests at 0 and the
  // second at 1.
  ASSERT_EQ(view->posList, (std::vector<float>{0.0f, 1.0f}));
  // The shop's own handler is kept and called from the counting one. Without that the dots would
  // stop following the page and the checks below would fail.
  const auto forward = view->OnPageChanged;
  view->OnPageChanged = [&](int p) {
    ++notified;
    forward(p);
  };
  qf_test::LogCapture log;
  view->pageTo(2);
  EXPECT_TRUE(log.any_containing("页码不存在"));
  EXPECT_EQ(notified, 0);
  view->pageTo(1);
  view->pageTo(1);
  // The missing page and the repeated page 1 both stay silent, so three calls give one
  // notification.
  EXPECT_EQ(notified, 1);
  // No frame has run since the call, so pageTo places the view at once, unlike the glide after a
  // swipe.
  EXPECT_EQ(view->rect->horizontal_normalized_position(), 1.0f);
  EXPECT_EQ(dot(1), shop->page_count_fram[1]);
  EXPECT_EQ(dot(0), shop->page_count_fram[0]);
  shop->on_click_arrow_page_count(0);
  EXPECT_EQ(dot(0), shop->page_count_fram[1]);
  EXPECT_EQ(dot(1), shop->page_count_fram[0]);
}

// Swipes end at a position p after starting at s; with momentum the view carries on by
// (p - s) x sensitivity, never past the last page.
TEST_F(ShopFlow, ASwipeSnapsToTheNearestPage) {
  struct Swipe {
    float sensitivity, start, end;
    int page;
    float rest;
  };
  // Worked through: 0 to 0.3 at sensitivity 1 carries to 0.3 + 0.3 = 0.6, so page 1. 0 to 0.9 at 3
  // reaches 0.9 + 2.7 = 3.6, held to the last page. 1 to 0.7 at 1 carries to 0.7 - 0.3 = 0.4, so
  // page 0.
  const std::vector<Swipe> swipes = {
      {0.0f, 0.0f, 0.5f, 0, 0.0f},   // exactly halfway: the lower page
      {0.0f, 0.0f, 0.51f, 1, 1.0f},  // just past halfway
      {0.0f, 1.0f, 0.6f, 1, 1.0f},   // back, but not far enough
      {1.0f, 0.0f, 0.3f, 1, 1.0f},   // a short swipe carried on by its momentum
      {3.0f, 0.0f, 0.9f, 1, 1.0f},   // carried far: still the last page
      {1.0f, 1.0f, 0.7f, 0, 0.0f},   // the same leftwards
  };
  auto* view = shop->arrow_view.get();
  for (const Swipe& s : swipes) {
    SCOPED_TRACE(std::to_string(s.sensitivity) + " " + std::to_string(s.end));
    view->sensitivity = s.sensitivity;
    view->rect->set_horizontal_normalized_position(s.start);
    // The drag's start is taken from where the view is now, so this call belongs between the two
    // moves.
    view->OnBeginDrag();
    view->rect->set_horizontal_normalized_position(s.end);
    view->OnEndDrag();
    // The page is settled at release, before the view has glided to it.
    EXPECT_EQ(view->currentPageIndex, s.page);
    game.run_for(0.3);  // the glide takes 1 / smooting = 0.25 s
    EXPECT_TRUE(view->stopMove);
    EXPECT_NEAR(view->rect->horizontal_normalized_position(), s.rest, 1e-4f);
  }
}

TEST_F(ShopFlow, WhileOpenATapStartsNoRunAndEscClosesIt) {
  EXPECT_FALSE(ui->can_start_game);
  ui->on_click_start();
  game.run_for(1.0);
  EXPECT_FALSE(KestrelQuiverfall::GameController::instance->is_gaming);

  ASSERT_TRUE(KestrelQuiverfall::close_open_panel(game.engine())) << "Esc or back";
  game.run_for(0.5);
  EXPECT_TRUE(ui->can_start_game);
  EXPECT_FALSE(shop->stage_camera->active_self());
  // The return value tells whether there was a panel to close, so the second call, with the shop
  // gone, gives false.
  EXPECT_FALSE(KestrelQuiverfall::close_open_panel(game.engine())) << "nothing left to close";
}

TEST_F(ShopFlow, TheSuccessScreenRefreshesEveryTileAfterAWonLevel) {
  ASSERT_EQ(tile(3)->locked_tips->get_component<engine::UiImage>()->sprite,
            tile(3)->locked_tips_fram[1]);
  record().default_model_level = 3;
  auto* success =
      ui->success_layer->game_object().get_component<KestrelQuiverfall::MissioinSuccessHelper>();
  ASSERT_NE(success, nullptr);
  // Called directly, so no level has to be played. Only the record was changed above, which leaves
  // the refresh of the tiles to this call.
  success->on_item_in_stage();
  EXPECT_EQ(tile(3)->locked_tips->get_component<engine::UiImage>()->sprite,
            tile(3)->locked_tips_fram[0]);
}

TEST(StageAlone, AStageLeftAtTheOriginRestsAtItsDefaultPlace) {
  GameFixture game;
  auto& o = game.engine().world().create_object("Stage");
  auto& s = o.add_component<KestrelQuiverfall::StageHelper>();
  game.frame();
  // The object was created at the origin, which the stage takes as not placed and replaces with
  // its default resting place.
  EXPECT_EQ(s.late, glm::vec3(2498.0f, 0.0f, 0.0f));
  EXPECT_FALSE(s.ready);
}

// Damaged skin tables and records: the shop opens on what it can show and leaves the record.
TEST(ShopTables, TablesTooSmallTooLargeOrAnEquippedSkinOutsideOpenSafely) {
  struct Case {
    const char* what;
    int skins;
    int choice;
    int pages;
    float width;
    int browsed;
  };
  // Only full pages of six are built: 5 skins give none, 11 give one and 14 give two, each page
  // 960 wide. Skin 13 is in its table but past the twelve tiles shown, so like 40 and -1 it falls
  // back to browsing skin 0.
  const std::vector<Case> cases = {
      {"five skins", 5, 0, 0, 0.0f, 0},
      {"eleven skins", 11, 0, 1, 960.0f, 0},
      {"fourteen skins", 14, 13, 2, 1920.0f, 0},
      {"equipped skin 40", 12, 40, 2, 1920.0f, 0},
      {"equipped skin -1", 12, -1, 2, 1920.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fixture made by hand gives each case its own game. TestBody is pure virtual in gtest's
    // Test, so it needs a body even though nothing here calls it.
    struct Flow : ShopTest {
      void TestBody() override {}
    } t;
    t.open_game([&](PlayerData& d) {
      // Shrinking cuts the table's tail; growing it to 14 repeats the last skin.
      d.skins.resize(static_cast<std::size_t>(c.skins), d.skins.back());
      d.choice_arrow = c.choice;
    });
    // Copied before the shop opens, so the comparison below shows that opening it changed no skin.
    const std::vector<KestrelQuiverfall::skinMessage> skins = t.record().skins;
    t.open_shop();
    EXPECT_EQ(t.shop->arrow_count->child_count(), c.pages);
    EXPECT_EQ(t.shop->arrow_page_count_papa->child_count(), c.pages);
    EXPECT_EQ(t.shop->arrow_count->game_object().get_component<engine::UiRectTransform>()->size.x,
              c.width);
    EXPECT_EQ(t.shop->choice_item_index, c.browsed);
    EXPECT_EQ(t.record().choice_arrow, c.choice) << "the record is left as it is";
    EXPECT_EQ(t.record().skins, skins);
    if (c.pages > 0) {
      EXPECT_TRUE(t.stage->ready);
      t.tile(0)->on_click_me();
      t.game.run_for(1.2);
      EXPECT_EQ(t.record().choice_arrow, 0) << "a valid tap still equips";
    }
  }
}

}  // namespace
}  // namespace qf_test
