/*
 * Times start-up and early frames on a steady clock and reports them as JSON. Set-up steps are the
 * gaps between successive marks, and the first frame closes the last gap. Later frames feed the
 * watch-time figures and the list of scene changes, both numbered from frame 0.
 */
#include "app/startup_report.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace KestrelQuiverfall {
namespace {

using Clock = std::chrono::steady_clock;
// Taken during static set-up, so that the figures include everything the program does itself.
const Clock::time_point kLaunched = Clock::now();

double rounded(double ms) { return std::round(ms * 10.0) / 10.0; }

}  // namespace

double ms_since_launch() {
  return std::chrono::duration<double, std::milli>(Clock::now() - kLaunched).count();
}

void StartupReport::mark(std::string_view phase) {
  const double now = ms_since_launch();
  // The first phase counts from launch, because last_mark_ms_ starts at 0; a repeated name
  // overwrites its earlier figure.
  phases_[std::string(phase)] = rounded(now - last_mark_ms_);
  last_mark_ms_ = now;
}

void StartupReport::frame_done(double frame_ms, const std::string& scene) {
  const double now = ms_since_launch();
  if (frames_ == 0) {
    first_frame_ms_ = now;
    phases_["first_frame"] = rounded(now - last_mark_ms_);
    scene_ = scene;
  } else {
    if (now - first_frame_ms_ <= watch_ms_) {
      watched_.push_back(frame_ms);
      if (frame_ms > longest_ms_) {
        longest_ms_ = frame_ms;
        longest_frame_ = frames_;
      }
    }
    // Runs before the push below: after a load at frame 7, frame 8 fills in first_ms even when it
    // changes the scene itself.
    if (!loads_.empty() && loads_.back().frame + 1 == frames_) loads_.back().first_ms = frame_ms;
    if (scene != scene_) {
      loads_.push_back({scene, frames_, frame_ms, 0});
      scene_ = scene;
    }
  }
  ++frames_;
}

nlohmann::ordered_json StartupReport::json() const {
  nlohmann::ordered_json line;
  line["first_frame_ms"] = rounded(first_frame_ms_);
  line["phases_ms"] = phases_;
  line["frames"] = frames_;
  std::vector<double> sorted = watched_;
  std::sort(sorted.begin(), sorted.end());
  // Four sorted frames give index 2, the upper of the two middle values; no frames give 0.
  line["median_frame_ms"] = sorted.empty() ? 0.0 : rounded(sorted[sorted.size() / 2]);
  line["longest_frame_ms"] = rounded(longest_ms_);
  line["longest_frame"] = longest_frame_;
  nlohmann::ordered_json loads = nlohmann::ordered_json::array();
  for (const SceneLoad& load : loads_)
    loads.push_back({{"scene", load.scene},
                     {"frame", load.frame},
                     {"load_frame_ms", rounded(load.load_ms)},
                     {"first_frame_ms", rounded(load.first_ms)}});
  line["scene_loads"] = loads;
  return line;
}

}  // namespace KestrelQuiverfall
