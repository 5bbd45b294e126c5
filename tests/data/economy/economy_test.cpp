// Coins, the upgrade cost curve, upgrades, skins and the settings toggles on the player record.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "data/holder.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "screens/game_ui_controller.h"
#include "support/game_fixture.h"
#include "support/record_key.h"

namespace {

using KestrelQuiverfall::Holder;
using KestrelQuiverfall::levelType;
using KestrelQuiverfall::PlayerData;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
using qf_test::kRecordKey;

// SetUp loads the Start scene, which brings up the Holder, and r then points straight into its
// player_data. Tests therefore set fields on the live record, call its methods, and compare the
// result both in memory and in the store. A failed load stops SetUp before r is set, and gtest
// then skips the test body.
struct EconomyTest : ::testing::Test {
  qf_test::GameFixture game;
  PlayerData* r = nullptr;
  void SetUp() override {
    ASSERT_TRUE(game.engine().scenes().load_now("Start", nullptr));
    r = &holder().player_data;
  }
  Holder& holder() { return *Holder::instance; }
  // Counts saves made through the store. Tests take it before an action and compare afterwards,
  // because loading the scene may already have written a first record.
  int writes() const { return game.prefs->writes; }
  // Parses what is in the store, not the record in memory, so it shows only what the last save
  // wrote. at() throws when nothing was ever saved under the key.
  nlohmann::json saved() const { return nlohmann::json::parse(game.prefs->values.at(kRecordKey)); }
};

TEST_F(EconomyTest, CostCurveFollowsTheTableThenRisesBy5000) {
  // Up to level 10 the price is read from the table. Above that it is the level 10 price + 5000 *
  // level - 50000: level 11 gives 12500 + 55000 - 50000 = 17500. Level 429504 gives 2147482500,
  // which still fits in 32 bits, while one level more would be 2147487500 and is held at kMax.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {1, 150},       {2, 500},
      {9, 10000},     {10, 12500},
      {11, 17500},    {12, 22500},
      {20, 62500},    {0, 150} /* below 1 is priced as 1 */,
      {-7, 150},      {429504, 2147482500} /* the last level that fits */,
      {429505, kMax}, {kMax, kMax} /* saturates instead of wrapping negative */,
  };
  for (auto [level, cost] : cases) {
    EXPECT_EQ(PlayerData::level_cost(level), cost) << "level " << level;
    // Both tracks get the same level, since they share one curve: level_consume must agree with
    // the static level_cost for either of them.
    r->arrow_increase = level;
    r->coin_increase = level;
    EXPECT_EQ(r->level_consume(levelType::Arrow), cost) << "level " << level;
    EXPECT_EQ(r->level_consume(levelType::Coin), cost) << "level " << level;
  }
}

TEST_F(EconomyTest, CostTableComesFromTheHolder) {
  // Index 0 prices level 1 and index 9 prices level 10, which is also the base of the rising part.
  // With 1000 there, level 11 costs 1000 + 55000 - 50000 = 6000.
  holder().upgrade_consume[0] = 99;
  holder().upgrade_consume[9] = 1000;
  EXPECT_EQ(PlayerData::level_cost(1), 99);
  EXPECT_EQ(PlayerData::level_cost(11), 1000 + 5000 * 11 - 50000);
}

TEST_F(EconomyTest, FreshRecordCannotPayItsFirstUpgrade) {
  const int before = writes();
  EXPECT_EQ(r->level_consume(levelType::Arrow), 150);
  EXPECT_EQ(r->level_consume(levelType::Coin), 150);
  EXPECT_FALSE(r->upgrade_consume(levelType::Arrow));
  EXPECT_FALSE(r->upgrade_item(levelType::Arrow, false));
  EXPECT_EQ(r->arrow_increase, 1);
  EXPECT_EQ(r->coin, 0);
  EXPECT_EQ(writes(), before) << "a refused upgrade saves nothing";
}

TEST_F(EconomyTest, PaidUpgradeCostsTheCurveAtTheLevelBeforeIt) {
  // Exactly the price of level 1, so having just enough must count as enough.
  r->coin = 150;
  // upgrade_consume only asks whether the upgrade can be paid. Had it taken the 150 coins, the
  // upgrade_item call below would be refused.
  EXPECT_TRUE(r->upgrade_consume(levelType::Coin));
  EXPECT_TRUE(r->upgrade_item(levelType::Coin, false));
  EXPECT_EQ(r->coin, 0);
  EXPECT_EQ(r->coin_increase, 2);
  EXPECT_EQ(r->item_level(levelType::Coin), "2");
  EXPECT_EQ(r->level_consume(levelType::Coin), 500);
  EXPECT_EQ(saved()["coin"], 0);
  EXPECT_EQ(saved()["coin_increase"], 2);

  // Level 10 costs 12500, which leaves 17499: one coin short of the 17500 that level 11 costs, so
  // the second upgrade must fail and change nothing.
  r->coin = 12500 + 17499;
  r->arrow_increase = 10;
  EXPECT_TRUE(r->upgrade_item(levelType::Arrow, false));
  EXPECT_EQ(r->coin, 17499);
  EXPECT_FALSE(r->upgrade_item(levelType::Arrow, false)) << "level 11 costs 17500";
  EXPECT_EQ(r->arrow_increase, 11);
  EXPECT_EQ(r->coin, 17499);
}

TEST_F(EconomyTest, VideoUpgradeIsFreeEvenWithNoCoins) {
  EXPECT_TRUE(r->upgrade_item(levelType::Arrow, true));
  EXPECT_EQ(r->arrow_increase, 2);
  EXPECT_EQ(r->coin, 0);
  EXPECT_EQ(saved()["arrow_increase"], 2);
}

TEST_F(EconomyTest, UnknownTrackIsRefusedNotReportedAsDone) {
  const auto other = static_cast<levelType>(7);
  const int before = writes();
  // The unknown track is priced at 0, so with 1000 coins in hand a refusal can't come from a lack
  // of money. It has to come from the track itself, for the free upgrade too.
  r->coin = 1000;
  EXPECT_EQ(r->item_level(other), "");
  EXPECT_EQ(r->level_consume(other), 0);
  EXPECT_FALSE(r->upgrade_item(other, false));
  EXPECT_FALSE(r->upgrade_item(other, true));
  EXPECT_EQ(r->coin, 1000);
  EXPECT_EQ(r->arrow_increase, 1);
  EXPECT_EQ(r->coin_increase, 1);
  EXPECT_EQ(writes(), before);
}

TEST_F(EconomyTest, UpgradeAtTheHighestLevelIsRefusedAndTakesNoCoins) {
  // The price at this level is kMax as well, so the coins would just cover it. Only the level
  // limit can refuse the upgrade, because one level more would overflow the 32-bit field.
  r->coin = kMax;
  r->coin_increase = kMax;
  EXPECT_FALSE(r->upgrade_item(levelType::Coin, false));
  EXPECT_FALSE(r->upgrade_item(levelType::Coin, true));
  EXPECT_EQ(r->coin_increase, kMax);
  EXPECT_EQ(r->coin, kMax);
}

TEST_F(EconomyTest, CoinsSaveOnEveryChangeAndNeverWrap) {
  int before = writes();
  EXPECT_EQ(r->get_coin(0), 0);
  EXPECT_EQ(writes(), before + 1) << "get_coin(0) still saves";

  EXPECT_EQ(r->get_coin(40), 40);
  // Counted afresh, because the get_coin calls above have each saved.
  before = writes();
  EXPECT_TRUE(r->consume_coin(0));
  EXPECT_EQ(writes(), before + 1) << "consume_coin(0) succeeds and saves";
  // One more than the 40 coins held.
  EXPECT_FALSE(r->consume_coin(41));
  EXPECT_FALSE(r->consume_coin(-5)) << "a negative spend would add coins";
  EXPECT_EQ(writes(), before + 1);
  EXPECT_TRUE(r->consume_coin(40));
  EXPECT_EQ(r->coin, 0);

  // Adding 100 to kMax - 5 would overflow, so the total stops at kMax.
  r->coin = kMax - 5;
  EXPECT_EQ(r->get_coin(100), kMax);
  EXPECT_EQ(r->get_coin(kMax), kMax);
  EXPECT_EQ(saved()["coin"], kMax);
  // The lowest 32-bit value added to kMax makes -1, and a total below zero is held at 0.
  EXPECT_EQ(r->get_coin(std::numeric_limits<std::int32_t>::min()), 0);
}

TEST_F(EconomyTest, EarnedCoinsSoundAndRefreshTheMainScreen) {
  auto& screen = game.engine().world().create_object("GameUI");
  auto& label = game.engine().world().create_object("Coin").add_component<engine::UiText>();
  screen.add_component<engine::AudioSource>();
  auto& ui = screen.add_component<KestrelQuiverfall::GameUIController>();
  // The label is attached by hand because no scene file builds this screen. Without it there would
  // be no text to check.
  ui.coin_text = &label;
  ASSERT_EQ(KestrelQuiverfall::GameUIController::instance, &ui);

  EXPECT_EQ(r->get_coin(25), 25);
  EXPECT_EQ(game.audio->played, std::vector<std::string>{"obtainCoin"});
  EXPECT_EQ(label.text, "25");
  r->get_coin(0);
  EXPECT_EQ(game.audio->played.size(), 2u) << "even nothing earned sounds";

  EXPECT_TRUE(r->consume_coin(20));
  EXPECT_EQ(label.text, "5");
  EXPECT_EQ(game.audio->played.size(), 2u) << "spending is silent";

  // Sound starts on, so one flip turns it off. The label must still follow the coins.
  r->on_change_sound_state();
  r->get_coin(1);
  EXPECT_EQ(game.audio->played.size(), 2u) << "the sound setting holds for coins too";
  EXPECT_EQ(label.text, "6");
}

TEST_F(EconomyTest, VideoSkinsUnlockOnceEnoughLevelsAreWon) {
  // Entry 0 is the only one with the exact type "video", and it needs 3 levels. The others differ
  // in type or in letter case, so they show that the type alone can rule a skin out.
  r->skins = {{"video", false, 3}, {"default", true, 0}, {"gift", false, 0}, {"Video", false, 0}};
  r->default_model_level = 2;
  EXPECT_FALSE(r->skin_can_unlock(0));
  r->default_model_level = 3;
  EXPECT_TRUE(r->skin_can_unlock(0));
  EXPECT_EQ(r->skin_unlock_need(0), 3);
  // Far above every need in the list, so a refusal from here on is due to the type.
  r->default_model_level = 1000000;
  EXPECT_FALSE(r->skin_can_unlock(1));
  EXPECT_FALSE(r->skin_can_unlock(2));
  EXPECT_FALSE(r->skin_can_unlock(3)) << "the type is compared exactly";

  // Having won enough levels only permits the unlock. The skin stays locked until unlock_skin is
  // called.
  EXPECT_FALSE(r->skin_is_unlock(0));
  r->unlock_skin(0);
  EXPECT_TRUE(r->skin_is_unlock(0));
  EXPECT_EQ(saved()["skins"][0]["unlock"], true);
  r->equipment_skin(0);
  EXPECT_EQ(saved()["choice_arrow"], 0);
  r->equipment_skin(1);
  EXPECT_EQ(r->choice_arrow, 1);
  EXPECT_EQ(saved()["choice_arrow"], 1);
}

TEST_F(EconomyTest, SkinIndexOutsideTheListIsRefused) {
  r->default_model_level = 1000;
  r->choice_arrow = 2;
  const int before = writes();
  // The list holds twelve skins, so -1 and 12 are the nearest indexes outside it, and the two
  // extremes catch a careless conversion.
  for (std::int32_t index : {-1, 12, 400, kMax, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_FALSE(r->skin_can_unlock(index));
    EXPECT_FALSE(r->skin_is_unlock(index));
    EXPECT_EQ(r->skin_unlock_need(index), 0);
    r->unlock_skin(index);
    r->equipment_skin(index);
  }
  EXPECT_EQ(r->choice_arrow, 2);
  EXPECT_EQ(r->skins.size(), 12u);
  EXPECT_EQ(writes(), before);
}

TEST_F(EconomyTest, TogglesFlipAndSave) {
  EXPECT_FALSE(r->on_change_sound_state());
  EXPECT_EQ(saved()["sound_state"], false);
  EXPECT_FALSE(r->on_change_vibrate_state());
  EXPECT_EQ(saved()["vibrate_state"], false);
  // Flipped twice, so the setting is seen to come back on as well as go off.
  EXPECT_FALSE(r->on_change_music_state());
  EXPECT_TRUE(r->on_change_music_state());
  EXPECT_EQ(saved()["music_state"], true);
}

}  // namespace

namespace {

// Whatever moves coins is one save that holds every part of the change: a kill after any single
// write must find a record whose coins and upgrades add up.
TEST_F(EconomyTest, EveryCoinMoveIsOneSaveWithAllItsParts) {
  struct Case {
    const char* name;
    std::function<bool(PlayerData&)> act;
    // The values expected after act, both in the record and in the store.
    int coin, arrow_increase, coin_increase;
  };
  // Each case starts from 205 coins with both levels at 1. A paid upgrade costs 150 and leaves 55,
  // the video upgrade leaves all 205, and earning 7 makes 212.
  const Case cases[] = {
      {"PaidArrowUpgrade", [](PlayerData& d) { return d.upgrade_item(levelType::Arrow, false); },
       55, 2, 1},
      {"PaidCoinUpgrade", [](PlayerData& d) { return d.upgrade_item(levelType::Coin, false); }, 55,
       1, 2},
      {"VideoUpgrade", [](PlayerData& d) { return d.upgrade_item(levelType::Arrow, true); }, 205, 2,
       1},
      {"Spend", [](PlayerData& d) { return d.consume_coin(5); }, 200, 1, 1},
      {"Earn", [](PlayerData& d) { return d.get_coin(7) == 212; }, 212, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r->coin = 205;
    r->arrow_increase = 1;
    r->coin_increase = 1;
    // Puts the starting values in the store before the writes are counted, so the one write
    // measured below belongs to act alone.
    r->save();
    const int before = writes();
    ASSERT_TRUE(c.act(*r));
    EXPECT_EQ(writes() - before, 1);
    const nlohmann::json d = saved();
    EXPECT_EQ(d["coin"], c.coin);
    EXPECT_EQ(d["arrow_increase"], c.arrow_increase);
    EXPECT_EQ(d["coin_increase"], c.coin_increase);
  }
}

}  // namespace
