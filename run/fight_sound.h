#pragma once
// What a fight sounds like: one hit for every arrow a squad takes, spread out in time (a fight
// runs to its end inside one contact, so heard as it happens it would be one blow), at varied
// pitches, and the squad's fall once the hits that felled it have sounded. A long fight is cut
// to its first kMaxQueued hits, so it neither clips the mix nor turns to noise.
#include <array>
#include <cstdint>
#include <string>

namespace KestrelQuiverfall {

class FightSound {
 public:
  /// Hits heard of one fight at most; the rest are felt, not heard.
  static constexpr int kMaxQueued = 24;
  /// Game seconds between two hits: short hits this far apart overlap by two or three at most.
  static constexpr float kGap = 0.04f;
  /// Clips "hit0" .. "hit4", each a little higher than the one before.
  static constexpr int kPitches = 5;
  static constexpr const char* kFallClip = "squadFall";

  /// Queues `count` hits after those already waiting.
  void hit(int count = 1);
  /// A squad fell with the hits queued so far: its fall sounds after them.
  void fall();
  /// Plays what is due after `dt` more game seconds; `play` is handed each clip name.
  template <typename Play>
  void tick(float dt, Play&& play);
  int queued() const { return queued_; }

 private:
  /// Any pitch but the last one, from a generator of its own: the sound must not shift what a
  /// seeded run draws from the game's random source.
  int next_pitch();
  std::uint32_t rng_ = 0x9e3779b9u;
  int queued_ = 0;
  float wait_ = 0.0f;
  int last_pitch_ = -1;
  // Hits still ahead of each fall waiting to sound, oldest first.
  std::array<int, 8> falls_{};
  int fall_count_ = 0;
  static const std::array<std::string, kPitches> kHitClips;
};

template <typename Play>
void FightSound::tick(float dt, Play&& play) {
  if (queued_ == 0 && fall_count_ == 0) {
    wait_ = 0.0f;
    return;
  }
  wait_ -= dt;
  while (wait_ <= 0.0f && (queued_ > 0 || fall_count_ > 0)) {
    if (fall_count_ > 0 && falls_[0] <= 0) {
      play(std::string(kFallClip));
      for (int i = 1; i < fall_count_; ++i)
        falls_[static_cast<std::size_t>(i - 1)] = falls_[static_cast<std::size_t>(i)];
      --fall_count_;
      continue;
    }
    if (queued_ == 0) break;
    play(kHitClips[static_cast<std::size_t>(next_pitch())]);
    --queued_;
    for (int i = 0; i < fall_count_; ++i) --falls_[static_cast<std::size_t>(i)];
    wait_ += kGap;
  }
}

}  // namespace KestrelQuiverfall
