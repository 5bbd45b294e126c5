// Trigger contacts: one to each side when a pair begins to overlap, again only after it parted or
// a collider came back on; switched-off colliders take no part; boxes are oriented with their
// objects; a box moved far in one step still meets a thin sensor on its way; handlers may
// destroy and re-parent.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/engine_harness.h"
#include "platform/physics/physics.h"

namespace {

using engine::BoxCollider;
using engine::GameObject;

/// Writes down each contact as "<other object> (<other tag>)".
class Hits : public engine::Component {
 public:
  std::vector<std::string> seen;
  std::function<void(Hits&, BoxCollider&)> react;
  void on_trigger_enter(BoxCollider& other) override {
    seen.push_back(other.game_object().name() + " (" + other.game_object().tag() + ")");
    if (react) react(*this, other);
  }
};

class Contacts : public testing::Test {
 protected:
  struct Body {
    GameObject* object;
    BoxCollider* collider;
    Hits* hits;
  };
  Body box(const std::string& name, const glm::vec3& at, const glm::vec3& size = glm::vec3(1)) {
    GameObject& o = eng->world().create_object(name);
    o.transform().set_position(at);
    BoxCollider& c = o.add_component<BoxCollider>();
    c.size = size;
    return {&o, &c, &o.add_component<Hits>()};
  }
  /// One frame of exactly one fixed step (where the physics runs).
  void step(int n = 1) { engine_test::frames(*eng, n, 0.02); }
  std::unique_ptr<engine::Engine> eng = engine_test::make_engine();
};

using Seen = std::vector<std::string>;

TEST_F(Contacts, OneToEachSideWhenAPairBeginsToOverlap) {
  Body sensor = box("Sensor", {0, 0, 0});
  sensor.object->set_tag("Gate");
  Body mover = box("Mover", {5, 0, 0});
  mover.object->set_tag("Arrow");
  step();
  EXPECT_TRUE(sensor.hits->seen.empty());

  mover.object->transform().set_position({0.5f, 0, 0});
  step();
  EXPECT_EQ(sensor.hits->seen, (Seen{"Mover (Arrow)"}));
  EXPECT_EQ(mover.hits->seen, (Seen{"Sensor (Gate)"}));
  mover.object->transform().set_position({0.2f, 0, 0});
  step(5);
  EXPECT_EQ(sensor.hits->seen.size(), 1u) << "not again while it stays overlapping";
  EXPECT_EQ(eng->physics().overlapping_pairs(), 1u);

  // Parted, then back.
  mover.object->transform().set_position({5, 0, 0});
  step();
  EXPECT_EQ(eng->physics().overlapping_pairs(), 0u);
  mover.object->transform().set_position({0, 0, 0});
  step();
  EXPECT_EQ(sensor.hits->seen.size(), 2u);

  // Switched off and on again while overlapping: the collider, then its object.
  mover.collider->set_enabled(false);
  step();
  mover.collider->set_enabled(true);
  step();
  EXPECT_EQ(sensor.hits->seen.size(), 3u);
  EXPECT_EQ(mover.hits->seen.size(), 3u);
  mover.object->set_active(false);
  step();
  mover.object->set_active(true);
  step();
  EXPECT_EQ(sensor.hits->seen.size(), 4u);
  EXPECT_EQ(mover.hits->seen.size(), 4u);
}

TEST_F(Contacts, SwitchedOffCollidersTakeNoPart) {
  Body sensor = box("Sensor", {0, 0, 0});
  Body disabled = box("Disabled", {5, 0, 0});
  disabled.collider->set_enabled(false);
  Body inactive = box("Inactive", {-5, 0, 0});
  inactive.object->set_active(false);
  GameObject& off_parent = eng->world().create_object("OffParent");
  off_parent.set_active(false);
  Body under = box("Under", {0, 5, 0});
  under.object->transform().set_parent(&off_parent.transform());
  step();
  disabled.object->transform().set_position({0, 0, 0});
  inactive.object->transform().set_position({0, 0, 0});
  under.object->transform().set_position({0, 0, 0});
  step(3);
  EXPECT_TRUE(sensor.hits->seen.empty());
  EXPECT_TRUE(inactive.hits->seen.empty());
  // A collider switched off while far away does not sweep from there when it comes back.
  disabled.collider->set_enabled(false);
  disabled.object->transform().set_position({30, 0, 0});
  step();
  disabled.object->transform().set_position({-30, 0, 0});
  disabled.collider->set_enabled(true);
  step();
  EXPECT_TRUE(sensor.hits->seen.empty());
}

TEST_F(Contacts, AColliderSwitchedOffAndOnBetweenTwoStepsStartsAfresh) {
  // What a pool does with an arrow in one frame: give it back, take it, put it elsewhere.
  Body sensor = box("Sensor", {0, 0, 0}, {0.1f, 4, 4});
  Body arrow = box("Arrow", {-30, 0, 0}, glm::vec3(0.2f));
  step();
  arrow.object->set_active(false);
  arrow.object->transform().set_position({30, 0, 0});
  arrow.object->set_active(true);
  step();
  EXPECT_TRUE(sensor.hits->seen.empty()) << "no sweep from where it was before it slept";

  // Switched off and on while overlapping, with no step between: a new contact all the same.
  arrow.object->transform().set_position({0, 0, 0});
  step();
  ASSERT_EQ(sensor.hits->seen.size(), 1u);
  arrow.collider->set_enabled(false);
  arrow.collider->set_enabled(true);
  step();
  EXPECT_EQ(sensor.hits->seen.size(), 2u);
  EXPECT_EQ(arrow.hits->seen.size(), 2u);
}

TEST_F(Contacts, BoxesTurnAndScaleWithTheirObjects) {
  // A plank 4 long along its own x, turned 45 degrees about y: it runs along the diagonal.
  Body plank = box("Plank", {0, 0, 0}, {4, 0.2f, 0.2f});
  plank.object->transform().set_local_euler_angles({0, 45, 0});
  // Inside the plank's bounding square but off the diagonal: no contact.
  Body corner = box("Corner", {1.3f, 0, 1.3f}, glm::vec3(0.3f));
  // On the diagonal, far from the centre: a contact.
  Body on_line = box("OnLine", {1.2f, 0, -1.2f}, glm::vec3(0.3f));
  // The centre offset turns with the object too; scale stretches the box.
  GameObject& holder = eng->world().create_object("Holder");
  holder.transform().set_local_position({10, 0, 0});
  holder.transform().set_local_euler_angles({0, 90, 0});
  holder.transform().set_local_scale({1, 1, 3});
  Body offset = box("Offset", {0, 0, 0}, glm::vec3(0.2f));
  offset.object->transform().set_parent(&holder.transform(), false);
  offset.collider->center = {0, 0, 1};  // world: 3 units along +x from the holder
  Body far_probe = box("FarProbe", {13.2f, 0, 0}, glm::vec3(0.2f));
  Body near_probe = box("NearProbe", {10.5f, 0, 0}, glm::vec3(0.2f));
  step();
  EXPECT_TRUE(corner.hits->seen.empty());
  EXPECT_EQ(on_line.hits->seen, (Seen{"Plank (Untagged)"}));
  EXPECT_EQ(far_probe.hits->seen, (Seen{"Offset (Untagged)"}))
      << "0.2 long, stretched to 0.6 along world x";
  EXPECT_TRUE(near_probe.hits->seen.empty());

  // Turning the plank away parts it from the box on the line; turning it onto the corner meets it.
  plank.object->transform().set_local_euler_angles({0, -45, 0});
  step();
  EXPECT_EQ(corner.hits->seen, (Seen{"Plank (Untagged)"}));
  EXPECT_EQ(on_line.hits->seen.size(), 1u);
}

struct SweepCase {
  const char* what;
  glm::vec3 size;  // of the moving box
  glm::vec3 from, to;
  int contacts;
};

TEST_F(Contacts, AFastBoxStillMeetsAThinSensorOnItsWay) {
  const SweepCase cases[] = {
      {"unit box, 10 units in a step", glm::vec3(1), {0, 0, 0}, {10, 0, 0}, 1},
      {"small box, 10 units", glm::vec3(0.1f), {0, 0, 0}, {10, 0, 0}, 1},
      {"tiny box, 40 units", glm::vec3(0.02f), {-20, 0, 0}, {20, 0, 0}, 1},
      {"thin box, 200 units", {0.01f, 0.5f, 0.5f}, {-100, 0.3f, 0}, {100, -0.3f, 0}, 1},
      {"diagonal through a corner of the sensor",
       glm::vec3(0.1f),
       {0, 1.9f, 0},
       {10, 1.9f, 0.5f},
       1},
      {"backwards", glm::vec3(0.1f), {10, 0, 0}, {0, 0, 0}, 1},
      {"beside the sensor", glm::vec3(0.5f), {0, 3, 0}, {10, 3, 0}, 0},
      {"stops short", glm::vec3(0.1f), {0, 0, 0}, {4.8f, 0, 0}, 0},
      {"crosses its plane beside it", glm::vec3(0.1f), {0, 0, 0}, {10, 0, 5}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    eng = engine_test::make_engine();
    // A sensor 0.1 thick across x = 5, 4 x 4 in y and z.
    Body sensor = box("Sensor", {5, 0, 0}, {0.1f, 4, 4});
    Body mover = box("Mover", c.from, c.size);
    step();
    mover.object->transform().set_position(c.to);
    step();
    EXPECT_EQ(static_cast<int>(sensor.hits->seen.size()), c.contacts);
    EXPECT_EQ(static_cast<int>(mover.hits->seen.size()), c.contacts);
    step(3);
    EXPECT_EQ(static_cast<int>(sensor.hits->seen.size()), c.contacts)
        << "no second contact once past";
  }
}

TEST_F(Contacts, TwoFastBoxesMeetWhenTheirPathsCross) {
  // Both move 10 units in one step, crossing at the same moment.
  Body a = box("A", {-5, 0, 0}, glm::vec3(0.2f));
  Body b = box("B", {0, 0, -5}, glm::vec3(0.2f));
  step();
  a.object->transform().set_position({5, 0, 0});
  b.object->transform().set_position({0, 0, 5});
  step();
  EXPECT_EQ(a.hits->seen, (Seen{"B (Untagged)"}));

  // Crossing the same point at different moments: they never meet.
  Body c = box("C", {-5, 10, 0}, glm::vec3(0.2f));
  Body d = box("D", {0, 10, -1}, glm::vec3(0.2f));
  step();
  c.object->transform().set_position({5, 10, 0});
  d.object->transform().set_position({0, 10, 9});
  step();
  EXPECT_TRUE(c.hits->seen.empty());
}

TEST_F(Contacts, HandlersMayDestroyAndReparent) {
  Body sensor = box("Sensor", {0, 0, 0});
  Body a = box("A", {0, 0, 0});
  Body b = box("B", {0.3f, 0, 0});
  Body c = box("C", {-0.3f, 0, 0});
  GameObject& holder = eng->world().create_object("Holder");
  // The sensor eats A at once, B at the end of the frame, and takes C as a child.
  sensor.hits->react = [&](Hits&, BoxCollider& other) {
    GameObject& o = other.game_object();
    if (o.name() == "A") eng->world().destroy_immediate(o);
    if (o.name() == "B") eng->world().destroy(o);
    if (o.name() == "C") o.transform().set_parent(&holder.transform());
  };
  const engine::ObjectHandle ha = engine::handle_of(*a.object), hb = engine::handle_of(*b.object);
  step();
  EXPECT_FALSE(ha.alive());
  EXPECT_FALSE(hb.alive());
  EXPECT_EQ(sensor.hits->seen.size(), 3u);
  EXPECT_EQ(c.object->transform().parent(), &holder.transform());
  EXPECT_EQ(eng->physics().collider_count(), 2u) << "destroyed colliders leave the physics";
  step(2);
  EXPECT_EQ(sensor.hits->seen.size(), 3u);
}

}  // namespace
