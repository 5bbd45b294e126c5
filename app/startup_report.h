#pragma once
// How long the program takes to show its first frame, and which frames of its first seconds are
// long enough to be seen as a hitch (the frame that loads the game scene after PLAY among them).
// Printed as one "startup:" JSON line on standard error (--startup-report) so that runs can be
// compared; nothing here decides anything for the game.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace KestrelQuiverfall {

/// Milliseconds of steady time since the program's static set-up (before main).
double ms_since_launch();

class StartupReport {
 public:
  /// Frames after the first one that count as "the first seconds", in seconds of real time.
  explicit StartupReport(double watch_seconds = 5.0) : watch_ms_(watch_seconds * 1000.0) {}

  /// Notes that the set-up step `phase` ended now.
  void mark(std::string_view phase);
  /// Notes a presented frame that took `frame_ms` of real time and left `scene` active.
  void frame_done(double frame_ms, const std::string& scene);

  /// Milliseconds from launch to the end of the first presented frame (0 before it).
  double first_frame_ms() const { return first_frame_ms_; }
  /// The report line's fields: the set-up steps and their durations, the first frame, the
  /// median and the longest later frame within the watch time, and the frame of every scene
  /// change (the frame that built it and the next, its first draw).
  nlohmann::ordered_json json() const;

 private:
  struct SceneLoad {
    std::string scene;
    long long frame = 0;
    double load_ms = 0;   // the frame at whose end the scene was built
    double first_ms = 0;  // the next frame: the new scene's first draw
  };
  double watch_ms_;
  double last_mark_ms_ = 0;
  nlohmann::ordered_json phases_ = nlohmann::ordered_json::object();
  double first_frame_ms_ = 0;
  long long frames_ = 0;
  double longest_ms_ = 0;
  long long longest_frame_ = 0;
  std::vector<double> watched_;  // real ms of the frames after the first within the watch time
  std::string scene_;
  std::vector<SceneLoad> loads_;
};

}  // namespace KestrelQuiverfall
