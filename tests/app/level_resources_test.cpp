// Resources of a level go with it: level after level, the renderer holds the same meshes, and
// the recording sound sink of a headless session keeps a bounded list.
#include <vector>

#include <gtest/gtest.h>

#include "data/holder.h"
#include "platform/render/null_renderer.h"
#include "platform/render/scene_draw.h"
#include "run/game_controller.h"
#include "support/game_fixture.h"

namespace {

using namespace KestrelQuiverfall;

TEST(LevelResources, LevelAfterLevelTheMeshTableStaysFlat) {
  qf_test::GameFixture game;
  std::string error;
  ASSERT_TRUE(game.build_rig("level/run_rig", error)) << error;
  game.frame();
  GameController* controller = GameController::Instance();
  ASSERT_NE(controller, nullptr);
  engine::NullRenderer renderer(game.engine().content_root());
  engine::SceneDrawer drawer;
  auto draw = [&] {
    drawer.begin_and_draw(game.engine().world(), renderer, {540, 960});
    renderer.end_frame();
  };
  // Three rounds over the same maps: by the second every model is loaded, so each map's count
  // in the third must be the same as in the second (a road is a few meshes, its length's worth).
  constexpr int kMaps = 4, kRounds = 3;
  std::vector<int> counts;
  for (int level = 0; level < kMaps * kRounds; ++level) {
    Holder::instance->player_data.realy_level = (level % kMaps) % Holder::instance->all_;
    controller->init_map();
    game.frames(2);  // the old level is switched off at once, its road given back
    draw();
    draw();
    counts.push_back(renderer.mesh_count());
  }
  EXPECT_GT(counts.front(), 0);
  const std::vector<int> second(counts.begin() + kMaps, counts.begin() + 2 * kMaps);
  const std::vector<int> third(counts.begin() + 2 * kMaps, counts.end());
  EXPECT_EQ(third, second) << "each level's road became new meshes";
}

TEST(LevelResources, TheRecordingSoundSinkKeepsABoundedList) {
  engine::RecordingAudio audio;
  engine::AudioClip clip;
  clip.name = "click";
  const std::size_t plays = engine::RecordingAudio::kKept * 3 + 7;
  for (std::size_t i = 0; i < plays; ++i) audio.play_one_shot(clip, 1.0f);
  EXPECT_LE(audio.played.size(), engine::RecordingAudio::kKept);
  EXPECT_GE(audio.played.size(), engine::RecordingAudio::kKept / 2);
  EXPECT_EQ(audio.total_played, plays);
}

}  // namespace
