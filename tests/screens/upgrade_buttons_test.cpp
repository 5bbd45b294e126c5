/*
 * Drives the arrow and coin upgrade buttons on a running screen and checks which way of paying
 * each one offers. A test sets the coins or the two video offer flags, calls refresh so that the
 * buttons redraw from that state, and then reads the sprite, badge, price tag and highlight. Taps
 * go on through the scripted ad network, whose rewarded outcome decides whether a video upgrade is
 * granted.
 */
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "screens/upgrade_helper.h"
#include "screens_fixture.h"

namespace qf_test {
namespace {

using KestrelQuiverfall::levelType;
using KestrelQuiverfall::UpgradeHelper;

class UpgradeButtonsTest : public ScreensTest {
 protected:
  UpgradeHelper& button(const std::string& name) { return get<UpgradeHelper>(name); }
  // Both signs must agree: the button takes input and shows the first frame of its image list. A
  // false result can come from either one, so a test that cares which must also check interactable
  // itself.
  bool usable(const std::string& name) {
    UpgradeHelper& b = button(name);
    return b.button->interactable && get<engine::UiImage>(name).sprite == b.image_fram[0];
  }
  bool badge(const std::string& name) { return at(name + "/Free").active_self(); }
  bool price_tag(const std::string& name) { return at(name + "/PriceTag").active_self(); }
  std::string highlight() { return get<engine::Animator>("UpgradeHighlight").current_state(); }
  // Call this after changing coins or offer flags by hand and before reading a button, so that
  // what is read belongs to the new state.
  void refresh() {
    button("BtnArrow").update_self();
    button("BtnCoin").update_self();
  }
};

TEST_F(UpgradeButtonsTest, NoCoinsWithBothOffersOpenOffersBothByVideo) {
  record().coin = 0;
  refresh();
  EXPECT_TRUE(usable("BtnArrow"));
  EXPECT_TRUE(usable("BtnCoin"));
  EXPECT_TRUE(badge("BtnArrow"));
  EXPECT_FALSE(price_tag("BtnArrow"));
  EXPECT_EQ(highlight(), "UpgradeAnimationTwo");

  net->set_rewarded_outcome(engine::RewardedOutcome::ClosedWithoutReward);
  const int arrows = record().arrow_increase;
  tap("BtnArrow");
  game.run_for(0.5);
  EXPECT_EQ(net->rewarded_shows, 1);
  EXPECT_EQ(record().arrow_increase, arrows) << "no reward, no upgrade";
  EXPECT_TRUE(ui->arrow_video_time);
  EXPECT_EQ(custom_events("观看激励视频", "升级箭矢"), 1);
}

TEST_F(UpgradeButtonsTest, AVideoUpgradeUsesTheOfferAndGreysTheButton) {
  record().coin = 0;
  refresh();
  const int arrows = record().arrow_increase;
  tap("BtnArrow");
  game.run_for(0.5);
  EXPECT_EQ(record().arrow_increase, arrows + 1);
  EXPECT_FALSE(ui->arrow_video_time);
  EXPECT_FALSE(usable("BtnArrow"));
  EXPECT_FALSE(button("BtnArrow").button->interactable);
  EXPECT_TRUE(badge("BtnArrow")) << "badge and price tag keep their last visibility";
  EXPECT_FALSE(price_tag("BtnArrow"));
  EXPECT_EQ(get<engine::UiText>("BtnArrow/Level").text, std::to_string(arrows + 1));
  // The arrow offer is spent and there are no coins, but the coin button's own video offer is
  // still open, so the highlight moves to that button alone.
  EXPECT_EQ(highlight(), "UpgradeAnimationCoin");

  // A new run reopens the offer, and the finished slide-in refreshes both buttons.
  ui->on_click_start();
  ui->show_ui();
  game.run_for(0.6);
  EXPECT_TRUE(usable("BtnArrow"));
  EXPECT_EQ(highlight(), "UpgradeAnimationTwo");
}

TEST_F(UpgradeButtonsTest, ExactlyThePriceBuysAndLeavesTheVideoBadge) {
  const int price = record().level_consume(levelType::Coin);
  // Owning exactly the price is the boundary: it must count as enough, and the purchase must bring
  // the balance to 0, where the button falls back to its video offer.
  record().coin = price;
  refresh();
  EXPECT_TRUE(price_tag("BtnCoin"));
  EXPECT_FALSE(badge("BtnCoin"));
  EXPECT_EQ(get<engine::UiText>("BtnCoin/PriceTag/Price").text, std::to_string(price));
  const int level = record().coin_increase;
  tap("BtnCoin");
  EXPECT_EQ(record().coin, 0);
  EXPECT_EQ(record().coin_increase, level + 1);
  EXPECT_EQ(net->rewarded_shows, 0);
  EXPECT_TRUE(badge("BtnCoin"));
  EXPECT_FALSE(price_tag("BtnCoin"));
  EXPECT_TRUE(usable("BtnCoin"));
}

TEST_F(UpgradeButtonsTest, APaidTapThatFailsAsksForAVideoUnderItsOwnTrack) {
  record().coin = 0;
  // With no coins and both offers closed, neither button has a way to pay, which is the state that
  // gives the resting highlight.
  ui->coin_video_time = false;
  ui->arrow_video_time = false;
  refresh();
  EXPECT_FALSE(usable("BtnCoin"));
  EXPECT_EQ(highlight(), "UpgradeAnimationNon");
  // The greyed button still answers code that presses it: the video path, keyed by its track.
  net->set_rewarded_outcome(engine::RewardedOutcome::ClosedWithoutReward);
  button("BtnCoin").on_click_me();
  EXPECT_EQ(custom_events("观看激励视频", "升级金币"), 1);
  EXPECT_EQ(custom_events("观看激励视频", "升级箭矢"), 0);
  ui->hide_ui();
  EXPECT_EQ(highlight(), "UpgradeAnimationNon");
}

}  // namespace
}  // namespace qf_test
