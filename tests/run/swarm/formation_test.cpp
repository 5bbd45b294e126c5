/*
 * Checks where arrows stand in the two shapes of the swarm: rings while it flies, and a wall once
 * rearrange_arrow has run. The starting count goes from the record through init_arrow_papa, which
 * lays child i at ring place i and sizes the sensor to the outermost ring in use. The wall is laid
 * the other way round, from the last child back to the first, in rows whose width depends on pasd.
 * rearrange_arrow sets pasd to the number given or, without one, adds one to it. init_arrow_papa
 * returns the swarm to rings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/mesh_renderer.h"
#include "platform/tween/tween.h"
#include "run/arrow_number_helper.h"
#include "run/run_fixture.h"

namespace {

using qf_test::RunFixture;

// The default eps suits places that are set directly; one reached by a tween needs a wider margin.
void expect_near(const glm::vec3& got, const glm::vec3& want, const char* what, float eps = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, eps) << what;
  EXPECT_NEAR(got.y, want.y, eps) << what;
  EXPECT_NEAR(got.z, want.z, eps) << what;
}

std::string label_text(RunFixture& run) { return run.swarm().number_helper->number->text; }

TEST(SwarmRings, StartingCountOneIsOneArrowAtTheCentre) {
  RunFixture run;
  run.play_scene(1);
  const float s = run.swarm().arrow_spacing;
  ASSERT_EQ(run.core().child_count(), 1);
  expect_near(run.core().child(0)->local_position(), {0, 0, 0}, "centre");
  expect_near(run.core().child(0)->local_scale(), {1, 1, 1}, "scale");
  // The sensor's side is 2 * ring - 1 spacings, which is 1 for the centre alone.
  EXPECT_FLOAT_EQ(run.sensor().size.x, s);
  EXPECT_FLOAT_EQ(run.sensor().size.y, s);
  EXPECT_EQ(run.swarm().Arrow_Number(), 1);
  EXPECT_EQ(label_text(run), "1");
  // The swarm waits on the first track point with the core at its resting place.
  expect_near(run.swarm().transform().position(), run.game().map_helper->path->path.front(),
              "on the track");
  expect_near(run.core().local_position(), {0, 1.5f, 0}, "core");
  expect_near(run.core().local_scale(), {1, 1, run.swarm().arrow_core_scale_z_axis}, "core scale");
}

TEST(SwarmRings, StartingCountSevenFillsRingTwoAndStartsRingThree) {
  RunFixture run;
  run.play_scene(7);
  const float s = run.swarm().arrow_spacing;
  ASSERT_EQ(run.core().child_count(), 7);
  expect_near(run.core().child(0)->local_position(), {0, 0, 0}, "centre");
  // Ring 2 has five places, 360 / 5 = 72 degrees apart, at radius s. Child 0 is the centre, hence
  // 1 + k.
  for (int k = 0; k < 5; ++k) {
    // The rings have always used 3.14 for pi.
    const float theta = 72.0f * static_cast<float>(k) * 3.14f / 180.0f;
    expect_near(run.core().child(1 + k)->local_position(),
                {s * std::cos(theta), s * std::sin(theta), 0}, "ring 2");
  }
  expect_near(run.core().child(6)->local_position(), {2 * s, 0, 0}, "ring 3 starts on +x");
  // A ring begun by a single arrow counts whole: ring 3 gives 2 * 3 - 1 = 5 spacings.
  EXPECT_FLOAT_EQ(run.sensor().size.x, 5 * s);
  EXPECT_FLOAT_EQ(run.sensor().size.y, 5 * s);
}

// The values fit 1 place in ring 1 and 6 * (r - 1) - 1 in ring r after it: 5, 11, 17, up to 227 in
// ring 39. Indexes and places count from 0, rings from 1. Index 16 comes after the 1 + 5 = 6
// places of rings 1 and 2, so it is place 10, the last of ring 3, and index 17 opens ring 4.
TEST(SwarmRings, RingTableAndIndexMaths) {
  RunFixture run;
  run.play_scene(1);
  auto& swarm = run.swarm();
  ASSERT_EQ(swarm.sturn_array.size(), 39u);
  int total = 0;
  for (int v : swarm.sturn_array) total += v;
  EXPECT_EQ(total, 4409);
  struct Case {
    int index, ring, slot;
  } cases[] = {{0, 1, 0},   {1, 2, 0},  {5, 2, 4},    {6, 3, 0},   {16, 3, 10},    {17, 4, 0},
               {33, 4, 16}, {34, 5, 0}, {120, 7, 34}, {121, 8, 0}, {4408, 39, 226}};
  for (const Case& c : cases) {
    EXPECT_EQ(swarm.get_turns(c.index), c.ring) << c.index;
    EXPECT_EQ(swarm.get_number_with_turns(c.index, c.ring), c.slot) << c.index;
  }
  // get_last gives the places before a ring: rings 1 to 7 hold 121, so ring 8 starts at index 121.
  EXPECT_EQ(swarm.get_last(8), 121);
  EXPECT_EQ(swarm.get_numbers(39), 227);
}

TEST(SwarmRings, StartingCountAboveTheCapShowsOnlyTheCap) {
  RunFixture run;
  run.play_scene(1);
  const int cap = run.swarm().show_arrow_full_number;
  // Takes effect when init_arrow_papa reads it, so the write has to come first.
  run.record().arrow_increase = cap + 79;
  run.swarm().init_arrow_papa();
  EXPECT_EQ(run.core().child_count(), cap);
  EXPECT_EQ(run.swarm().Arrow_Number(), cap + 79);
  EXPECT_EQ(label_text(run), std::to_string(cap + 79));
  // The sensor covers the ring of the last shown arrow, not a ring for the hidden ones.
  const int ring = run.swarm().get_turns(cap - 1);
  EXPECT_FLOAT_EQ(run.sensor().size.x,
                  run.swarm().arrow_spacing * static_cast<float>(2 * ring - 1));
  EXPECT_EQ(run.lent(), static_cast<size_t>(cap));
}

TEST(SwarmRings, ResetAfterARunLeavesNoStrayArrow) {
  RunFixture run;
  run.play_scene(3);
  // 3 + 40 = 43 arrows, less 5 taken from the wall: the reset has to give back arrows from both
  // the start and the increase.
  run.swarm().increase_arrow(40);
  run.swarm().rearrange_arrow(0);
  run.swarm().consume_arrows(5);
  run.record().arrow_increase = 4;
  run.swarm().init_arrow_papa();
  EXPECT_EQ(run.core().child_count(), 4);
  EXPECT_EQ(run.swarm().Arrow_Number(), 4);
  EXPECT_EQ(run.lent(), 4u) << "every arrow of the earlier run went back to the pool";
  EXPECT_FALSE(run.swarm().ready_to_check_podium);
  EXPECT_TRUE(run.swarm().number_helper->game_object().active_self());
  for (int i = 0; i < 4; ++i)
    expect_near(run.core().child(i)->local_scale(), {1, 1, 1}, "fresh arrow");
}

TEST(SwarmRings, NewSkinShowsOnlyAfterAReset) {
  RunFixture run;
  run.play_scene(2);
  // The skin is chosen when an arrow is added: the two already shown keep theirs and the third
  // gets the new one.
  run.record().choice_arrow = 3;  // RedArrow
  run.swarm().increase_arrow(1);
  ASSERT_EQ(run.core().child_count(), 3);
  EXPECT_EQ(run.core().child(0)->game_object().name(), "FishboneArrow");
  EXPECT_EQ(run.core().child(2)->game_object().name(), "RedArrow");
  // Lays the starting count of the record again, so 2 arrows and not 3.
  run.swarm().reset_self();
  ASSERT_EQ(run.core().child_count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(run.core().child(i)->game_object().name(), "RedArrow");
  EXPECT_EQ(run.lent("FishboneArrow"), 0u);
  // A damaged record still shows arrows, of the first skin.
  run.record().choice_arrow = 12;
  run.swarm().reset_self();
  EXPECT_EQ(run.core().child(0)->game_object().name(), "FishboneArrow");
}

// ---- Walls -------------------------------------------------------------------------------

TEST(SwarmWall, PodiumEntryWithThirtyArrowsLaysTwoRowsAtOneHeight) {
  RunFixture run;
  run.play_scene(30);
  auto& swarm = run.swarm();
  const float s = swarm.arrow_spacing;
  // Moved off the centre first, so that the return to x = 0 and to the unsqueezed scale can be
  // seen.
  swarm.update_arrow_location({1.2f, 0, 0});
  swarm.rearrange_arrow(0);
  EXPECT_TRUE(swarm.ready_to_check_podium);
  EXPECT_EQ(swarm.pasd, 0);
  EXPECT_FALSE(swarm.number_helper->game_object().active_self());
  expect_near(run.core().local_position(), {0, 1.5f, 0}, "core back at the centre");
  expect_near(run.core().local_scale(), {1, 1, swarm.arrow_core_scale_z_axis}, "core unsqueezed");
  // Columns go outwards from the centre, right side first: place n, from 0, is column (n + 1) / 2
  // if n is odd and -n / 2 if it is even. The last of 22 places is 21, thus column 11.
  const float column[] = {0, 1,  -1, 2,  -2, 3,  -3, 4,  -4, 5,   -5,
                          6, -6, 7,  -7, 8,  -8, 9,  -9, 10, -10, 11};
  // Children 29 .. 8 form row 0; children 7 .. 0 row 1, on the first eight columns, same height.
  for (int i = 0; i < 22; ++i)
    expect_near(run.core().child(29 - i)->local_position(), {column[i] * s, 0, 0}, "row 0");
  for (int i = 0; i < 8; ++i)
    expect_near(run.core().child(7 - i)->local_position(), {column[i] * s, 0, 0}, "row 1");
}

TEST(SwarmWall, ClearedPodiumsWidenTheWall) {
  RunFixture run;
  run.play_scene(100);
  auto& swarm = run.swarm();
  const float s = swarm.arrow_spacing;
  swarm.rearrange_arrow(0);
  swarm.rearrange_arrow();  // first cleared podium: rows of 42
  EXPECT_EQ(swarm.pasd, 1);
  // 100 shown, W = 41, R = 2: rows 0 and 1 at height 0, the last 16 arrows in row 2 one spacing
  // down.
  expect_near(run.core().child(99)->local_position(), {0, 0, 0}, "centre of row 0");
  // The last of 42 places is 41, column (41 + 1) / 2 = 21, held by child 99 - 41 = 58.
  expect_near(run.core().child(58)->local_position(), {21 * s, 0, 0}, "end of row 0");
  expect_near(run.core().child(57)->local_position(), {0, 0, 0}, "row 1 starts at the centre");
  // Two rows of 42 use children 99 to 16, so row 2 begins at child 15. Child 0 is its place 15,
  // column 8.
  expect_near(run.core().child(15)->local_position(), {0, -s, 0}, "row 2");
  expect_near(run.core().child(0)->local_position(), {8 * s, -s, 0}, "last placed");
  swarm.rearrange_arrow();  // every later podium: rows of 82
  EXPECT_EQ(swarm.pasd, 2);
  // Row 0 now takes children 99 to 18, ending in place 81, column 41; the second row starts at
  // child 17.
  expect_near(run.core().child(18)->local_position(), {41 * s, 0, 0}, "end of an 82 row");
  expect_near(run.core().child(17)->local_position(), {0, 0, 0}, "second row of 82");
  swarm.rearrange_arrow();
  expect_near(run.core().child(18)->local_position(), {41 * s, 0, 0}, "still 82");
}

TEST(SwarmWall, PodiumEntryWithNoArrowsStillSprints) {
  RunFixture run;
  run.play_scene(7);
  // consume_arrows can empty the swarm without ending the run, which reduce_arrow would do if
  // asked for more than the count.
  ASSERT_TRUE(run.swarm().consume_arrows(7));
  run.swarm().rearrange_arrow(0);
  EXPECT_EQ(run.core().child_count(), 0);
  EXPECT_FALSE(run.swarm().number_helper->game_object().active_self());
  EXPECT_TRUE(run.swarm().sprint_tween().active());
  const auto* map = run.game().map_helper.get();
  const glm::vec3 here = run.swarm().transform().position();
  // No frame has run since the entry, so x and y are set at once and not by the sprint.
  EXPECT_FLOAT_EQ(here.x, map->destination->position().x);
  EXPECT_FLOAT_EQ(here.y, map->end_target->position().y);
}

TEST(SwarmWall, SprintRunsStraightToTheDestinationInSprintTime) {
  RunFixture run;
  run.play_scene(5);
  run.sensor().set_enabled(false);  // only the sprint itself: no podium fight on the way
  auto& swarm = run.swarm();
  const glm::vec3 dest = run.game().map_helper->destination->position();
  // Exactly 50 units short, so half the time should leave 25. x and y are put off the line to show
  // that the entry corrects them.
  swarm.transform().set_position({3.0f, 0.7f, dest.z - 50.0f});
  swarm.rearrange_arrow(0);
  // Seconds into frames, at 60 a second.
  const int frames = static_cast<int>(std::lround(swarm.sprint_time * 60.0f));
  run.frames(frames / 2);
  EXPECT_NEAR(swarm.transform().position().z, dest.z - 25.0f, 0.3f)
      << "linear: half way at half time";
  // One frame more than the sprint needs, so that rounding cannot leave it unfinished.
  run.frames(frames - frames / 2 + 1);
  expect_near(swarm.transform().position(),
              {dest.x, run.game().map_helper->end_target->position().y, dest.z},
              "at the destination", 1e-3f);
  // A second entry (another check line) changes only the wall.
  swarm.rearrange_arrow(1);
  // The first sprint has ended, so an active tween here would mean that a second one had started.
  EXPECT_FALSE(swarm.sprint_tween().active());
  EXPECT_EQ(swarm.pasd, 1);
}

TEST(SwarmLabel, FollowsTheCoreSidewaysAndStaysBehindIt) {
  RunFixture run;
  run.play_scene(3);
  // Read before the move, to show that the label keeps its height while its x follows the core.
  const float y = run.swarm().number_helper->transform().local_position().y;
  run.swarm().update_arrow_location({1.25f, 0, 0});
  run.frame();
  const float trail = run.swarm().number_helper->trail;
  EXPECT_GT(trail, 0.0f);
  expect_near(run.swarm().number_helper->transform().local_position(), {1.25f, y, -trail}, "label");
}

}  // namespace
