#pragma once
// Vibration as a platform service: the game asks with the bridge's own number (`times`: 10 at
// an enemy squad or the podium, 15 at a gate) and the backend decides how long and how strong.
// Register one with engine.add_service; with none, nothing vibrates.
#include <memory>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class Vibration : public Engine::ServiceBase {
 public:
  virtual void create_vibrator(int times) = 0;
};

/// For tests and headless runs: remembers every request, in order.
class RecordingVibration : public Vibration {
 public:
  void create_vibrator(int times) override { requests.push_back(times); }
  std::vector<int> requests;
};

/// Something that can rumble: a game controller on a desktop (the SDL one lives with the other
/// SDL backends). `strength` 0..1, `seconds` of real time; false when no device took it.
class RumbleDevice {
 public:
  virtual ~RumbleDevice() = default;
  virtual bool rumble(float strength, double seconds) = 0;
};

/// The desktop backend: rumbles the device when there is one and counts every request either
/// way, so that a machine without a controller still shows what was asked.
class RumbleVibration : public Vibration {
 public:
  explicit RumbleVibration(std::unique_ptr<RumbleDevice> device = nullptr)
      : device_(std::move(device)) {}
  void create_vibrator(int times) override;
  void set_device(std::unique_ptr<RumbleDevice> device) { device_ = std::move(device); }

  /// How a request becomes a rumble: `times` hundredths of a second (capped at 1 s), at half
  /// strength, which a phone's short buzz feels like on a controller.
  static double seconds_for(int times);
  static constexpr float kStrength = 0.5f;

  long long requested = 0;
  int last_times = 0;

 private:
  std::unique_ptr<RumbleDevice> device_;
};

}  // namespace engine
