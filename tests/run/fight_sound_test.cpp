// The fight's sound on its own: hits spaced in time, a long fight cut to what can be heard, and
// each fall placed after the hits that caused it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/fight_sound.h"

namespace {

using KestrelQuiverfall::FightSound;

std::vector<std::pair<float, std::string>> play_out(FightSound& sound, float seconds) {
  std::vector<std::pair<float, std::string>> out;
  const float dt = 1.0f / 60.0f;
  for (float t = 0.0f; t < seconds; t += dt)
    sound.tick(dt, [&](const std::string& clip) { out.push_back({t, clip}); });
  return out;
}

TEST(FightSound, HitsAreSpacedAndABigFightIsCutToWhatCanBeHeard) {
  struct Case {
    int hits;
    int heard;
  };
  for (const Case c : {Case{1, 1}, Case{7, 7}, Case{FightSound::kMaxQueued, FightSound::kMaxQueued},
                       Case{500, FightSound::kMaxQueued}}) {
    SCOPED_TRACE(c.hits);
    FightSound sound;
    for (int i = 0; i < c.hits; ++i) sound.hit();
    const auto played = play_out(sound, 3.0f);
    ASSERT_EQ(static_cast<int>(played.size()), c.heard);
    // No more than three hits start within any 0.11 s (a hit's length): the voices stay few.
    for (std::size_t i = 3; i < played.size(); ++i)
      EXPECT_GE(played[i].first - played[i - 3].first, 0.1f);
    EXPECT_EQ(sound.queued(), 0);
  }
}

TEST(FightSound, EachFallSoundsAfterItsOwnHits) {
  FightSound sound;
  sound.hit(2);
  sound.fall();
  sound.hit(3);
  sound.fall();
  std::vector<std::string> names;
  for (const auto& p : play_out(sound, 2.0f)) names.push_back(p.second);
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[2], FightSound::kFallClip);
  EXPECT_EQ(names[6], FightSound::kFallClip);
  for (int i : {0, 1, 3, 4, 5}) EXPECT_EQ(names[static_cast<std::size_t>(i)].rfind("hit", 0), 0u);
}

}  // namespace
