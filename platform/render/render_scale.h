#pragma once
// The frame budget of a phone's browser: how many pixels per CSS pixel to draw. It starts at the
// highest ratio allowed and steps down while frames keep missing the budget, and up again once
// they have kept well within it for a while; the step up waits longer each time the same ratio
// proved too much, so the picture does not pump between two sizes.
#include <cstddef>
#include <vector>

namespace engine {

class RenderScaler {
 public:
  struct Settings {
    /// The highest and lowest pixel ratio drawn (a 3x phone is drawn at 2 at most).
    double max_ratio = 2.0;
    double min_ratio = 1.0;
    /// One change of ratio.
    double step = 0.25;
    /// Seconds between drawn frames above which a frame missed its budget (a 60 Hz display that
    /// shows every second frame is at 33 ms).
    double over_seconds = 1.0 / 45.0;
    /// Seconds under which a frame leaves room to draw more pixels.
    double room_seconds = 1.0 / 55.0;
    /// Frames judged together (their median counts, so a single hitch changes nothing).
    std::size_t window = 30;
    /// Windows with room in a row before the ratio goes up.
    int windows_before_up = 4;
  };

  RenderScaler() : RenderScaler(Settings{}) {}
  explicit RenderScaler(Settings settings);

  /// The ratio to draw at now.
  double ratio() const { return ratio_; }
  /// Seconds from the previous drawn frame to this one, only for frames drawn back to back (not
  /// after a pause or a frame skipped on purpose). True when ratio() changed.
  bool observe(double frame_seconds);

 private:
  Settings settings_;
  double ratio_;
  std::vector<double> frames_;
  int windows_with_room_ = 0;
  int failed_ups_ = 0;  // times a step up had to be taken back
  bool just_went_up_ = false;
};

}  // namespace engine
