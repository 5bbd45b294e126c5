#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "level/map_helper.h"
#include "level/path_defind.h"
#include "level/road_helper.h"
#include "platform/core/log.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/tween/tween.h"
#include "run/camera_follow_helper.h"
#include "run/run_fixture.h"
#include "support/hang_guard.h"

namespace {

using qf_test::RunFixture;

/// Distance flown along the polyline from its first point to the point nearest `p`.
float distance_along(const std::vector<glm::vec3>& path, const glm::vec3& p) {
  float best = 1e9f, along = 0.0f, walked = 0.0f;
  for (size_t i = 1; i < path.size(); ++i) {
    const glm::vec3 a = path[i - 1], b = path[i];
    const float len = glm::distance(a, b);
    const float t = len > 0 ? std::clamp(glm::dot(p - a, b - a) / (len * len), 0.0f, 1.0f) : 0.0f;
    const float d = glm::distance(a + (b - a) * t, p);
    if (d < best) best = d, along = walked + len * t;
    walked += len;
  }
  return along;
}

TEST(GameRun, HeadlessRunOnTheFirstLevel) {
  RunFixture run;
  run.play_scene(3, 0);
  auto& swarm = run.swarm();
  const std::vector<glm::vec3> track = run.game().map_helper->path->path;
  const float length = run.game().map_helper->path->length();
  ASSERT_GT(track.size(), 10u);
  // Contacts are not this test's business: with the sensor off the swarm flies the whole track.
  run.sensor().set_enabled(false);

  run.game().start_game();
  // 0.5 s of real time before take-off (29 frames are 0.483 s).
  run.frames(29);
  EXPECT_FALSE(run.game().is_gaming);
  EXPECT_EQ(swarm.transform().position(), track.front());
  run.frames(2);
  ASSERT_TRUE(run.game().is_gaming);
  ASSERT_TRUE(swarm.path_tween().active());
  EXPECT_NEAR(swarm.path_tween().duration(), length / 8.0f, 1e-3f);

  // 8 units per second along the sampled track, facing along it.
  const float flown_before = distance_along(track, swarm.transform().position());
  run.frames(120);
  const float flown = distance_along(track, swarm.transform().position()) - flown_before;
  EXPECT_NEAR(flown, 16.0f, 0.05f);
  EXPECT_GT(swarm.transform().forward().z, 0.9f);

  // A drag moves the arrow core sideways and squeezes it; the label follows.
  run.pointer.down(540, 1500);
  run.frame();
  run.pointer.move(675, 1500);
  run.frame();
  EXPECT_FLOAT_EQ(run.core().local_position().x, 1.0f);
  EXPECT_LT(run.core().local_scale().x, 1.0f);
  EXPECT_GT(run.core().local_scale().y, 1.0f);
  run.pointer.up();
  run.frame();

  // The camera rides on the swarm.
  EXPECT_EQ(KestrelQuiverfall::CameraFollowHelper::instance->transform().parent(),
            &swarm.transform());

  // Arrives after length / 8 seconds from take-off and stands still at the end.
  const double flying = swarm.path_tween().elapsed();
  run.run_for(length / 8.0f - flying + 0.05);
  EXPECT_FALSE(swarm.path_tween().active());
  EXPECT_LT(glm::distance(swarm.transform().position(), track.back()), 1e-3f);
  const glm::vec3 end = swarm.transform().position();
  run.frames(60);
  EXPECT_EQ(swarm.transform().position(), end);
  EXPECT_TRUE(run.game().is_gaming) << "only the podium or an enemy ends a run";
}

TEST(GameRun, LevelLoadResetsThePotAndReplacesTheLevel) {
  RunFixture run;
  run.play_scene(2, 0);
  auto& game = run.game();
  EXPECT_EQ(game.map_helper->game_object().name(), "Map_0");
  game.update_magnification(2.2f);
  game.get_enemy_residual_value(40);
  game.get_enemy_residual_value(15);
  EXPECT_FLOAT_EQ(game.Magnification(), 2.2f);
  EXPECT_EQ(game.Residual(), 55);

  engine::GameObject* old_level = &game.map_helper->game_object();
  const engine::ObjectHandle old_handle = engine::handle_of(*old_level);
  run.record().realy_level = 2;
  game.clean_arrow();
  game.init_map();
  EXPECT_FLOAT_EQ(game.Magnification(), 0.0f);
  EXPECT_EQ(game.Residual(), 0);
  EXPECT_EQ(game.map_helper->game_object().name(), "Map_2");
  ASSERT_TRUE(old_handle.alive());
  EXPECT_FALSE(old_level->active_in_hierarchy()) << "the finished level is switched off at once";
  EXPECT_EQ(run.engine().world().find_all<KestrelQuiverfall::MapHelper>().size(), 1u);
  // Then destroyed over a few frames, so that its going is no hitch.
  int frames = 0;
  for (; old_handle.alive() && frames < 100; ++frames) run.frame();
  EXPECT_FALSE(old_handle.alive()) << "the finished level is destroyed";
  EXPECT_GT(frames, 1);
  EXPECT_EQ(run.swarm().transform().position(), game.map_helper->path->path.front());
  EXPECT_EQ(run.core().child_count(), 2);
}

// The result screens build the next level while they stand: it waits out of sight without
// waking, and init_map puts that very level in place. One built for another map is dropped.
TEST(GameRun, APreparedLevelWaitsOutOfSightAndIsTheOneInitMapPutsInPlace) {
  RunFixture run;
  run.play_scene(2, 0);
  auto& game = run.game();
  engine::World& world = run.engine().world();
  // The text is read first, the objects a few a frame after it.
  auto wait_until_prepared = [&](std::int32_t level) {
    int frames = 0;
    for (; frames < 600 && game.prepared_level() != level; ++frames) {
      run.frame();
      EXPECT_EQ(world.find_all<KestrelQuiverfall::MapHelper>().size(), 1u) << "only the live level";
    }
    return frames;
  };
  game.prepare_map(1);
  EXPECT_EQ(game.prepared_level(), -1);
  EXPECT_GT(wait_until_prepared(1), 3) << "built over several frames";
  ASSERT_EQ(game.prepared_level(), 1);
  EXPECT_EQ(world.find_all<KestrelQuiverfall::MapHelper>().size(), 1u) << "only the live level";
  KestrelQuiverfall::MapHelper* waiting = game.prepared_map();
  ASSERT_NE(waiting, nullptr);
  engine::Transform* shelf = waiting->transform().parent();
  ASSERT_NE(shelf, nullptr);
  EXPECT_FALSE(shelf->game_object().active_in_hierarchy());
  const engine::ObjectHandle prepared = engine::handle_of(waiting->game_object());
  EXPECT_TRUE(waiting->path->path.empty()) << "nothing of it has woken";

  run.record().realy_level = 1;
  game.clean_arrow();
  game.init_map();
  EXPECT_EQ(game.prepared_level(), -1);
  ASSERT_TRUE(prepared.alive());
  EXPECT_EQ(&game.map_helper->game_object(), prepared.get())
      << "the level built before, not a new one";
  EXPECT_EQ(game.map_helper->game_object().name(), "Map_1");
  EXPECT_EQ(game.map_helper->transform().parent(), nullptr);
  ASSERT_FALSE(game.map_helper->path->path.empty()) << "woken when put in place";
  run.frame();
  EXPECT_EQ(run.swarm().transform().position(), game.map_helper->path->path.front());
  EXPECT_EQ(world.find_all<KestrelQuiverfall::MapHelper>().size(), 1u) << "the old level is gone";

  // Prepared for map 2, but the record wants map 0: map 0 is built and the other dropped.
  game.prepare_map(2);
  wait_until_prepared(2);
  ASSERT_EQ(game.prepared_level(), 2);
  run.record().realy_level = 0;
  game.clean_arrow();
  game.init_map();
  EXPECT_EQ(game.map_helper->game_object().name(), "Map_0");
  run.frame();
  EXPECT_EQ(shelf->child_count(), 0);
  EXPECT_EQ(world.find_all<KestrelQuiverfall::MapHelper>().size(), 1u);
}

// The music of a prepared level's theme is made while the screen stands, the piece heard playing
// on: when the level is put in place its own piece loops in that very frame, with no silence
// while it renders and no frame that renders it. The same with the music made a slice a frame
// (headless, the browser) and on a worker thread (a window).
TEST(GameRun, APreparedLevelsMusicIsMadeAheadAndStartsWithIt) {
  for (const bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "on a worker thread" : "a slice a frame");
    RunFixture run(1080, threaded);
    // Frames, not seconds, a slice a frame; on a thread, frames until it is done (the guard only
    // stops a hang).
    const auto deadline = qf_test::hang_deadline(std::chrono::minutes(3));
    auto more_frames = [&](int frame) {
      if (!threaded) return frame < 600;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return std::chrono::steady_clock::now() < deadline;
    };
    run.play_scene(2, 0);  // a meadow map
    run.run_for(1.5);
    for (int frame = 0; run.audio->looping.empty() && more_frames(frame); ++frame) run.frame();
    const std::string meadow = run.audio->looping;
    ASSERT_FALSE(meadow.empty()) << "no music on the first map";
    auto& game = run.game();
    game.prepare_map(10);  // a frost map, with a piece of its own
    bool made = false;
    for (int frame = 0;
         more_frames(frame) && !(made && !KestrelQuiverfall::Holder::instance->music_pending());
         ++frame) {
      run.frame();
      ASSERT_EQ(run.audio->looping, meadow) << "the piece heard plays on, frame " << frame;
      made = made || KestrelQuiverfall::Holder::instance->music_pending();
    }
    ASSERT_TRUE(made) << "the frost piece was never made ahead";
    ASSERT_FALSE(KestrelQuiverfall::Holder::instance->music_pending());
    const std::size_t loops = run.audio->loops_started;

    run.record().realy_level = 10;
    game.clean_arrow();
    game.init_map();
    run.frame();
    EXPECT_NE(run.audio->looping, meadow);
    EXPECT_EQ(run.audio->looping, KestrelQuiverfall::Holder::instance->music());
    EXPECT_EQ(run.audio->loops_started, loops + 1) << "it started at once";
    EXPECT_FALSE(KestrelQuiverfall::Holder::instance->music_pending());
  }
}

TEST(GameRun, ARecordPastTheLastLevelStillGetsALevel) {
  RunFixture run;
  std::vector<std::string> errors;
  auto previous = engine::set_log_sink([&](engine::LogLevel level, std::string_view line) {
    if (level == engine::LogLevel::Error) errors.emplace_back(line);
  });
  run.play_scene(1, 157);
  engine::set_log_sink(previous);
  EXPECT_EQ(run.game().map_helper->game_object().name(), "Map_0");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("Map_157"), std::string::npos) << errors.front();
}

TEST(GameRun, EveryLevelLoadsWithAJoinedTrackAndItsMarkers) {
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    RunFixture run;
    run.play_scene(1, level);
    const auto& map = *run.game().map_helper;
    const auto& path = map.path->path;
    ASSERT_EQ(path.size() % 10, 0u);
    EXPECT_LT(glm::length(path.front()), 1e-3f) << "the swarm waits at the world origin";
    // Consecutive segments join: each starts where the one before it ends.
    const engine::Transform* previous_end = nullptr;
    for (const auto& piece : map.path_list)
      for (const auto& segment : piece->helper) {
        if (previous_end) {
          EXPECT_LT(glm::distance(segment->child(0)->position(), previous_end->position()), 1e-4f);
        }
        previous_end = segment->child(2);
      }
    // The track ends straight along +z, in line with the podium sprint.
    const glm::vec3 end = path.back();
    EXPECT_NEAR(map.destination->position().x, end.x, 1e-3f);
    EXPECT_NEAR(map.end_target->position().y, end.y, 1e-3f);
    EXPECT_GT(map.destination->position().z, end.z);
    engine::Transform* check = map.transform().find("Check");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->game_object().tag(), "Check");
    EXPECT_LT(check->position().z, end.z);
    EXPECT_GT(check->position().z, end.z - 10.0f);
    EXPECT_NE(map.transform().find("Podiums"), nullptr);
    const auto* road = map.game_object().get_component<engine::RibbonRenderer>();
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->points.size(), path.size() + 1);
  }
}

TEST(GameRun, UpgradeAddsAnArrowToTheWaitingSwarm) {
  RunFixture run;
  run.play_scene(4, 0);
  run.game().upgrade_arrow();
  EXPECT_EQ(run.swarm().Arrow_Number(), 5);
  EXPECT_EQ(run.core().child_count(), 5);
}

}  // namespace
