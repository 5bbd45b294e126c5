// The vibration bridge: the record's setting gates it, the platform's vibration receives the
// number unchanged, and the desktop backend turns it into a controller rumble.
#include <gtest/gtest.h>

#include "data/holder.h"
#include "platform/device/vibration.h"
#include "services/vibration/jni_android.h"
#include "support/game_fixture.h"

namespace {

// The bridge is created anew for each test, and SetUp checks that it registered itself as the
// shared instance.
struct VibrationTest : ::testing::Test {
  qf_test::GameFixture game;
  JniAndroid* bridge = nullptr;
  void SetUp() override {
    ASSERT_TRUE(game.engine().scenes().load_now("Start", nullptr));
    bridge = &game.engine().world().create_object("JniAndroid").add_component<JniAndroid>();
    ASSERT_EQ(JniAndroid::Instance, bridge);
  }
};

TEST_F(VibrationTest, RequestsReachThePlatformUnchangedOnlyWhileTheSettingIsOn) {
  bridge->CreateVibrator(12);  // no vibration service yet: dropped, nothing kept for later
  auto& vibration = game.engine().add_service(std::make_unique<engine::RecordingVibration>());
  bridge->CreateVibrator(10);
  bridge->CreateVibrator(15);
  EXPECT_EQ(vibration.requests, (std::vector<int>{10, 15}));

  // The setting is on at first, so this one change turns it off; the count below must stay at 2.
  KestrelQuiverfall::Holder::instance->player_data.on_change_vibrate_state();
  bridge->CreateVibrator(10);
  EXPECT_EQ(vibration.requests.size(), 2u) << "vibration off: nothing reaches the platform";
}

TEST_F(VibrationTest, InstanceGoesWithItsObject) {
  game.engine().world().destroy(bridge->game_object());
  // The object is destroyed by the time this frame has run, and the instance pointer must then be
  // null rather than dangling.
  game.frame();
  EXPECT_EQ(JniAndroid::Instance, nullptr);
}

// The vibration object owns this device, so the calls go into a vector owned by the test, which
// must outlive both.
struct FakeRumble : engine::RumbleDevice {
  std::vector<std::pair<float, double>>* calls;
  explicit FakeRumble(std::vector<std::pair<float, double>>* c) : calls(c) {}
  bool rumble(float strength, double seconds) override {
    calls->emplace_back(strength, seconds);
    return true;
  }
};

// The number is read as hundredths of a second: 10 gives 0.10 s and 15 gives 0.15 s. 100000 would
// be 1000 s and is cut to 1.0 s. 0 never reaches the device, so four requests make three calls.
TEST(RumbleVibration, MapsTheNumberToAShortRumbleAndCountsEveryRequest) {
  std::vector<std::pair<float, double>> calls;
  engine::RumbleVibration vibration(std::make_unique<FakeRumble>(&calls));
  vibration.create_vibrator(10);
  vibration.create_vibrator(15);
  vibration.create_vibrator(0);
  vibration.create_vibrator(100000);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_DOUBLE_EQ(calls[0].second, 0.10);
  EXPECT_DOUBLE_EQ(calls[1].second, 0.15);
  EXPECT_DOUBLE_EQ(calls[2].second, 1.0) << "capped";
  EXPECT_FLOAT_EQ(calls[0].first, engine::RumbleVibration::kStrength);
  EXPECT_EQ(vibration.requested, 4);

  // Without a device the request is still counted and its number remembered.
  engine::RumbleVibration without_device;
  without_device.create_vibrator(15);
  EXPECT_EQ(without_device.requested, 1);
  EXPECT_EQ(without_device.last_times, 15);
}

}  // namespace
