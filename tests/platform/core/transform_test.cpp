// Transforms: Euler degrees applied Z, then X, then Y; world placement through rotated and
// scaled parents; re-parenting that keeps the world or the local values; child lookup by path;
// a parent inside the object's own subtree refused.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine_harness.h"

namespace {

using engine::GameObject;
using engine::Transform;

void expect_near(const glm::vec3& got, const glm::vec3& want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol) << "x";
  EXPECT_NEAR(got.y, want.y, tol) << "y";
  EXPECT_NEAR(got.z, want.z, tol) << "z";
}

// The same rotation compared by what it does to the three axes (q and -q are one rotation).
void expect_same_rotation(const glm::quat& got, const glm::quat& want) {
  for (const glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)})
    expect_near(got * axis, want * axis);
}

struct EulerCase {
  glm::vec3 euler;
  glm::vec3 axis;
  glm::vec3 expected;
};

TEST(TransformEuler, AppliesZThenXThenY) {
  // Each case tells the orders apart: with yaw outermost, pitch 90 then yaw 90 sends +z to -y
  // (yaw first would give +x); roll 90 then yaw 90 sends +y to +z (yaw first would give -x).
  const EulerCase cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},  {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},  {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 90, 90}, {0, 1, 0}, {0, 0, 1}}, {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    expect_near(engine::quat_from_euler_degrees(c.euler) * c.axis, c.expected);
  }
}

TEST(TransformEuler, ReadsBackTheAnglesItWasGiven) {
  const glm::vec3 angles[] = {{30, 45, 60}, {10, 200, 300}, {350, 5, 0}, {0, 0, 0}, {80, 270, 179}};
  for (const glm::vec3& a : angles) {
    SCOPED_TRACE(testing::Message() << a.x << "," << a.y << "," << a.z);
    expect_near(engine::euler_degrees_from_quat(engine::quat_from_euler_degrees(a)), a, 2e-3f);
  }
  // Pitch past 90 comes back as an equivalent triple: compare the rotations.
  const glm::vec3 over(120, 30, 40);
  expect_same_rotation(engine::quat_from_euler_degrees(
                           engine::euler_degrees_from_quat(engine::quat_from_euler_degrees(over))),
                       engine::quat_from_euler_degrees(over));
}

class TransformTree : public testing::Test {
 protected:
  GameObject& make(const std::string& name, Transform* parent = nullptr) {
    return eng->world().create_object(name, parent);
  }
  std::unique_ptr<engine::Engine> eng = engine_test::make_engine();
};

TEST_F(TransformTree, WorldPlacementComesThroughRotatedScaledParents) {
  GameObject& root = make("Root");
  root.transform().set_local_position({10, 0, 0});
  root.transform().set_local_euler_angles({0, 90, 0});
  root.transform().set_local_scale(glm::vec3(2));
  GameObject& child = make("Child", &root.transform());
  child.transform().set_local_position({0, 1, 1});
  child.transform().set_local_euler_angles({0, 90, 0});

  // Local +z of the root points along world +x, and every local unit is two world units.
  expect_near(child.transform().position(), {12, 2, 0});
  expect_same_rotation(child.transform().rotation(), engine::quat_from_euler_degrees({0, 180, 0}));
  expect_near(child.transform().forward(), {0, 0, -1});
  expect_near(child.transform().lossy_scale(), glm::vec3(2));

  // Moving the parent moves the child; a world position set on the child is kept exactly.
  root.transform().set_local_position({0, 5, 0});
  expect_near(child.transform().position(), {2, 7, 0});
  child.transform().set_position({-3, 1, 4});
  expect_near(child.transform().position(), {-3, 1, 4});
  expect_near(root.transform().transform_point(child.transform().local_position()), {-3, 1, 4});
  expect_near(root.transform().inverse_transform_point({-3, 1, 4}),
              child.transform().local_position());
}

TEST_F(TransformTree, WorldVersionChangesWhenAnAncestorMoves) {
  GameObject& root = make("Root");
  GameObject& mid = make("Mid", &root.transform());
  GameObject& leaf = make("Leaf", &mid.transform());
  const unsigned before = leaf.transform().world_version();
  EXPECT_EQ(leaf.transform().world_version(), before) << "reading does not change it";
  root.transform().set_local_position({1, 0, 0});
  const unsigned after_move = leaf.transform().world_version();
  EXPECT_NE(after_move, before);
  // A second change while the leaf was never read again still shows.
  mid.transform().set_local_position({0, 1, 0});
  root.transform().set_local_euler_angles({0, 90, 0});
  EXPECT_NE(leaf.transform().world_version(), after_move);
  expect_near(leaf.transform().position(), {1, 1, 0});
}

TEST_F(TransformTree, ReparentingKeepsWorldOrLocalAsAsked) {
  GameObject& a = make("A");
  a.transform().set_local_position({5, 0, 0});
  a.transform().set_local_euler_angles({0, 90, 0});
  a.transform().set_local_scale(glm::vec3(2));
  GameObject& b = make("B");
  b.transform().set_local_position({0, 0, 3});
  b.transform().set_local_euler_angles({0, 45, 0});

  GameObject& kept_world = make("KeptWorld");
  kept_world.transform().set_local_position({1, 2, 3});
  kept_world.transform().set_local_euler_angles({0, 30, 0});
  const glm::vec3 world_pos = kept_world.transform().position();
  const glm::quat world_rot = kept_world.transform().rotation();
  kept_world.transform().set_parent(&a.transform(), true);
  expect_near(kept_world.transform().position(), world_pos);
  expect_same_rotation(kept_world.transform().rotation(), world_rot);
  expect_near(kept_world.transform().lossy_scale(), glm::vec3(1));
  expect_near(kept_world.transform().local_euler_angles(), {0, 300, 0}, 1e-3f);
  // And once more from one parent to another.
  kept_world.transform().set_parent(&b.transform(), true);
  expect_near(kept_world.transform().position(), world_pos);
  expect_same_rotation(kept_world.transform().rotation(), world_rot);

  GameObject& kept_local = make("KeptLocal");
  kept_local.transform().set_local_position({1, 0, 0});
  kept_local.transform().set_parent(&a.transform(), false);
  expect_near(kept_local.transform().local_position(), {1, 0, 0});
  expect_near(kept_local.transform().position(), {5, 0, -2});
  kept_local.transform().set_parent(nullptr, false);
  expect_near(kept_local.transform().position(), {1, 0, 0});
}

TEST_F(TransformTree, FindsChildrenByPath) {
  GameObject& level = make("Level");
  GameObject& podiums = make("Podiums", &level.transform());
  for (int i = 0; i < 25; ++i) make("Podium (" + std::to_string(i) + ")", &podiums.transform());
  GameObject& flag = make("Flag", podiums.transform().find("Podium (20)"));

  Transform& t = level.transform();
  EXPECT_EQ(t.find("Podiums/Podium (20)")->game_object().name(), "Podium (20)");
  EXPECT_EQ(t.find("Podiums/Podium (20)/Flag"), &flag.transform());
  EXPECT_EQ(t.find("Podiums/./Podium (20)/../Podium (3)")->game_object().name(), "Podium (3)");
  EXPECT_EQ(t.find(""), &t);
  EXPECT_EQ(t.find("Podiums/Podium (25)"), nullptr);
  EXPECT_EQ(t.find("Podium (20)"), nullptr) << "a path starts at the direct children";
  EXPECT_EQ(t.find(".."), nullptr) << "nothing above a root";
  EXPECT_EQ(podiums.transform().child(20)->game_object().name(), "Podium (20)");
  EXPECT_EQ(podiums.transform().child(25), nullptr);
  EXPECT_EQ(podiums.transform().find("Podium (7)")->sibling_index(), 7);
}

TEST_F(TransformTree, RefusesAParentInsideItsOwnSubtree) {
  GameObject& a = make("A");
  GameObject& b = make("B", &a.transform());
  GameObject& c = make("C", &b.transform());
  // A cycle is a programmer error: debug builds stop on it, release builds refuse it.
  EXPECT_DEBUG_DEATH(a.transform().set_parent(&c.transform()), "cycle");
  EXPECT_DEBUG_DEATH(a.transform().set_parent(&a.transform()), "cycle");
  EXPECT_EQ(a.transform().parent(), nullptr);
  EXPECT_EQ(c.transform().parent(), &b.transform());
  EXPECT_EQ(a.transform().child_count(), 1);
  EXPECT_TRUE(c.transform().is_child_of(a.transform()));
}

}  // namespace
