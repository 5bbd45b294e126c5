/*
 * Gathers frame times into windows and moves the ratio at most one step per full window: down
 * after one slow median, up after enough fast ones in a row.
 */
#include "platform/render/render_scale.h"

#include <algorithm>

namespace engine {

RenderScaler::RenderScaler(Settings settings)
    : settings_(settings), ratio_(std::max(settings.min_ratio, settings.max_ratio)) {
  frames_.reserve(settings_.window);
}

bool RenderScaler::observe(double frame_seconds) {
  frames_.push_back(frame_seconds);
  if (frames_.size() < settings_.window) return false;
  // Only the middle element has to be in place: of 30 frames, index 15.
  std::nth_element(frames_.begin(), frames_.begin() + static_cast<long>(frames_.size() / 2),
                   frames_.end());
  const double median = frames_[frames_.size() / 2];
  frames_.clear();
  const double before = ratio_;
  if (median > settings_.over_seconds) {
    windows_with_room_ = 0;
    // Counts only when the window right after the step up is slow.
    if (just_went_up_) ++failed_ups_;
    just_went_up_ = false;
    ratio_ = std::max(settings_.min_ratio, ratio_ - settings_.step);
  } else if (median < settings_.room_seconds) {
    just_went_up_ = false;
    // Each step up that had to be taken back makes the next one wait twice as long.
    const int needed = settings_.windows_before_up << std::min(failed_ups_, 6);
    // From 4 windows, one failure asks for 8, two for 16, six or more for 256.
    if (++windows_with_room_ >= needed && ratio_ < settings_.max_ratio) {
      windows_with_room_ = 0;
      ratio_ = std::min(settings_.max_ratio, ratio_ + settings_.step);
      just_went_up_ = true;
    }
  } else {
    windows_with_room_ = 0;
    just_went_up_ = false;
  }
  // False when already held at a limit.
  return ratio_ != before;
}

}  // namespace engine
