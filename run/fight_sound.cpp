#include "run/fight_sound.h"

#include <algorithm>

namespace KestrelQuiverfall {

const std::array<std::string, FightSound::kPitches> FightSound::kHitClips = {"hit0", "hit1", "hit2",
                                                                             "hit3", "hit4"};

void FightSound::hit(int count) {
  queued_ = std::clamp(queued_ + std::max(count, 0), 0, kMaxQueued);
}

void FightSound::fall() {
  if (fall_count_ == static_cast<int>(falls_.size())) return;  // a crowd of falls sounds as one
  falls_[static_cast<std::size_t>(fall_count_++)] = queued_;
}

int FightSound::next_pitch() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  int pitch = static_cast<int>(rng_ % (kPitches - 1));
  // Drawn from the other four, so that two hits in a row never share a pitch.
  if (last_pitch_ >= 0 && pitch >= last_pitch_) ++pitch;
  last_pitch_ = pitch;
  return pitch;
}

}  // namespace KestrelQuiverfall
