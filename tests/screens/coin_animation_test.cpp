#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "screens/coin_animation.h"
#include "support/game_fixture.h"

namespace qf_test {
namespace {

using KestrelQuiverfall::CoinAnimation;

class CoinFlightTest : public ::testing::Test {
 protected:
  CoinFlightTest() {
    std::string error;
    root = game.engine().templates().instantiate("tests/screens/coin_flight", nullptr, &error);
    EXPECT_NE(root, nullptr) << error;
    game.frame();
    flight = root->transform().find("Flight")->game_object().get_component<CoinAnimation>();
  }
  /// Coins in the air: the landed ones sleep under the flight for the next one.
  int coins() const {
    int n = 0;
    for (const engine::Transform* t : flight->transform().children())
      n += t->game_object().active_self() ? 1 : 0;
    return n;
  }

  GameFixture game;
  engine::GameObject* root = nullptr;
  CoinAnimation* flight = nullptr;
};

TEST_F(CoinFlightTest, WavesGrowThenShrinkAndTheCountIsClamped) {
  struct Case {
    int waves;
    int coins;
  };
  for (const Case c : {Case{1, 1}, Case{10, 35}, Case{20, 120}, Case{0, 1}, Case{-3, 1},
                       Case{25, 120}, Case{3, 4}}) {
    SCOPED_TRACE(c.waves);
    game.run_for(0.1);  // the coins of the previous case are destroyed at the end of a frame
    ASSERT_EQ(coins(), 0);
    // So slow that no coin lands while the waves come out.
    flight->mMoveSpeed = 1e7f;
    ASSERT_EQ(CoinAnimation::Instance, flight);
    CoinAnimation::Play(0, {0, 0, 0}, {0, 10, 0}, c.waves, false);
    game.run_for(2.0);
    EXPECT_EQ(coins(), c.coins);
    for (engine::Transform* t : std::vector<engine::Transform*>(flight->transform().children()))
      game.engine().world().destroy(t->game_object());
    root->set_active(false);  // stops the endless flight
    root->set_active(true);
  }
}

TEST_F(CoinFlightTest, ANonPositiveCurveStillCreepsAtATenthOfThePace) {
  flight->mMoveSpeed = 10.0f;  // 10 units: pace factor 1
  flight->mMoveSpeedCurve.keys = {{0.0f, -1.0f}, {1.0f, 0.0f}};
  EXPECT_FLOAT_EQ(flight->BeginAnimation(0, {0, 0, 0}, {10, 0, 0}, 1, false), 1.0f);
  game.frames(60);
  ASSERT_EQ(coins(), 1);
  const float x = flight->transform().child(0)->position().x;
  EXPECT_NEAR(x, 1.0f, 0.02f) << "a tenth of the way after one second";
}

TEST_F(CoinFlightTest, CoinsLandAndTheFlightEnds) {
  flight->mMoveSpeed = 10.0f;
  flight->BeginAnimation(0, {0, 0, 0}, {10, 0, 0}, 1, false);
  flight->BeginAnimation(0, {0, 0, 0}, {0, 10, 0}, 1, false);
  EXPECT_EQ(flight->flights(), 2) << "two bursts side by side";
  game.run_for(0.9);
  EXPECT_EQ(coins(), 2);
  game.run_for(0.3);
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(flight->flights(), 0);
  // Ends that coincide have no pace: the coin lands at once instead of hanging there.
  flight->BeginAnimation(0, {3, 3, 0}, {3, 3, 0}, 1, false);
  game.frames(2);
  EXPECT_EQ(flight->flights(), 0);
  EXPECT_EQ(coins(), 0);
  // The landed coins fly again: a later flight builds no new one.
  const int built = flight->transform().child_count();
  EXPECT_EQ(built, 2);
  flight->BeginAnimation(0, {0, 0, 0}, {10, 0, 0}, 1, false);
  game.frames(2);
  EXPECT_EQ(coins(), 1);
  EXPECT_EQ(flight->transform().child_count(), built);
}

}  // namespace
}  // namespace qf_test
