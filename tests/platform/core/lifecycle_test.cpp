// Objects and components: the lifecycle order, active in hierarchy, deferred and immediate
// destroy (handles and Refs go null), destroying and re-parenting from inside an update, lookups
// that see only active objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/core/engine_harness.h"

namespace {

using engine::GameObject;
using engine::World;
using engine_test::Journal;
using engine_test::Probe;
using Lines = std::vector<std::string>;

class Lifecycle : public testing::Test {
 protected:
  void SetUp() override { engine_test::register_probe(*eng, journal); }
  GameObject& make(const std::string& name, engine::Transform* parent = nullptr) {
    return eng->world().create_object(name, parent);
  }
  Journal journal;  // before the engine: components write to it while the engine goes
  std::unique_ptr<engine::Engine> eng = engine_test::make_engine();
};

TEST_F(Lifecycle, RunsEachCallInOrderOnAnActiveObject) {
  GameObject& o = make("O");
  o.add_component<Probe>();
  EXPECT_EQ(journal.lines, (Lines{"O.probe:awake", "O.probe:enable"}))
      << "created in an active object: awake at once";

  journal.clear();
  eng->frame(0.02);  // exactly one fixed step
  EXPECT_EQ(journal.lines,
            (Lines{"O.probe:start", "O.probe:fixed", "O.probe:update", "O.probe:late"}));

  journal.clear();
  eng->frame(0.02);
  EXPECT_EQ(journal.lines, (Lines{"O.probe:fixed", "O.probe:update", "O.probe:late"}))
      << "start runs once";

  journal.clear();
  o.set_active(false);
  eng->frame(0.02);
  o.set_active(true);
  EXPECT_EQ(journal.lines, (Lines{"O.probe:disable", "O.probe:enable"}))
      << "no awake or start the second time";

  journal.clear();
  eng->world().destroy(o);
  EXPECT_TRUE(journal.lines.empty()) << "a deferred destroy waits for the end of the frame";
  eng->frame(0.02);
  EXPECT_EQ(journal.lines, (Lines{"O.probe:fixed", "O.probe:update", "O.probe:late",
                                  "O.probe:disable", "O.probe:destroy"}));
}

TEST_F(Lifecycle, WakesOnFirstActivationWhenCreatedInactive) {
  GameObject& parent = make("Parent");
  parent.set_active(false);
  GameObject& child = make("Child", &parent.transform());
  child.add_component<Probe>();
  eng->frame(0.02);
  EXPECT_TRUE(child.active_self());
  EXPECT_FALSE(child.active_in_hierarchy());
  EXPECT_TRUE(journal.lines.empty()) << "nothing runs under an inactive parent";

  parent.set_active(true);
  EXPECT_TRUE(child.active_in_hierarchy());
  EXPECT_EQ(journal.lines, (Lines{"Child.probe:awake", "Child.probe:enable"}));
  eng->frame(0.02);
  EXPECT_EQ(journal.of("start"), (Lines{"Child.probe:start"}));

  // Switching the child off itself, then the parent, then the child back on: the child stays off
  // until both are on again, and each change runs on_disable/on_enable once.
  journal.clear();
  child.set_active(false);
  parent.set_active(false);
  child.set_active(true);
  EXPECT_FALSE(child.active_in_hierarchy());
  parent.set_active(true);
  EXPECT_EQ(journal.lines, (Lines{"Child.probe:disable", "Child.probe:enable"}));
}

TEST_F(Lifecycle, ADisabledComponentSkipsUpdatesAndStartsWhenEnabled) {
  GameObject& o = make("O");
  Probe& p = o.add_component<Probe>();
  p.set_enabled(false);
  eng->frame(0.02);
  EXPECT_EQ(journal.lines, (Lines{"O.probe:awake", "O.probe:enable", "O.probe:disable"}));
  journal.clear();
  p.set_enabled(true);
  eng->frame(0.02);
  EXPECT_EQ(journal.lines, (Lines{"O.probe:enable", "O.probe:start", "O.probe:fixed",
                                  "O.probe:update", "O.probe:late"}));
}

TEST_F(Lifecycle, StartsOnlyAfterEveryAwakeOfTheTemplate) {
  std::string error;
  GameObject* root = eng->templates().instantiate("lifecycle_tree", nullptr, &error);
  ASSERT_NE(root, nullptr) << error;
  eng->frame(0.02);
  const Lines& l = journal.lines;
  const auto first_start =
      std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.ends_with(":start"); });
  ASSERT_NE(first_start, l.end());
  EXPECT_EQ(journal.of("awake"), (Lines{"Tree.a:awake", "Tree.b:awake", "Branch.c:awake"}));
  EXPECT_EQ(std::count_if(first_start, l.end(),
                          [](const std::string& s) { return s.ends_with(":awake"); }),
            0);
  EXPECT_EQ(journal.of("start").size(), 3u);
  EXPECT_EQ(journal.count("Sleeper.d:awake"), 0u) << "an inactive object of the template sleeps";
}

TEST_F(Lifecycle, DestroyDefersWhileImmediateDestroyNullsHandlesAtOnce) {
  GameObject& parent = make("Parent");
  GameObject& child = make("Child", &parent.transform());
  child.add_component<Probe>();
  engine::ObjectHandle h_parent = engine::handle_of(parent), h_child = engine::handle_of(child);
  engine::Ref<Probe> probe(child.get_component<Probe>());
  engine::Ref<engine::Transform> child_t(&child.transform());

  eng->world().destroy(parent);
  EXPECT_TRUE(parent.pending_destroy());
  EXPECT_TRUE(h_child.alive());
  EXPECT_TRUE(probe);
  eng->frame(0.02);
  EXPECT_FALSE(h_parent.alive());
  EXPECT_FALSE(h_child.alive()) << "children go with their parent";
  EXPECT_FALSE(probe);
  EXPECT_EQ(child_t.get(), nullptr);
  EXPECT_EQ(journal.of("destroy"), (Lines{"Child.probe:destroy"}));

  // The slot comes back with a new generation: the old handle stays dead.
  GameObject& reuse = make("Reuse");
  EXPECT_FALSE(h_parent.alive());
  EXPECT_FALSE(h_child.alive());
  engine::ObjectHandle h_reuse = engine::handle_of(reuse);
  journal.clear();
  reuse.add_component<Probe>();
  eng->world().destroy_immediate(reuse);
  EXPECT_FALSE(h_reuse.alive());
  EXPECT_EQ(journal.lines, (Lines{"Reuse.probe:awake", "Reuse.probe:enable", "Reuse.probe:disable",
                                  "Reuse.probe:destroy"}));
  // Asking again for an object already gone is harmless.
  eng->world().destroy_immediate(reuse);
  eng->world().destroy(reuse);
  EXPECT_EQ(journal.of("destroy").size(), 1u);
  GameObject& after = make("After");
  eng->frame(0.02);
  EXPECT_TRUE(engine::handle_of(after).alive());
  EXPECT_EQ(eng->world().object_count(), 1u);
}

// A big tree destroyed gradually is out of the game at once and gone a slice a frame, children
// before their parents, each component's destroy once; the tree destroyed outright meanwhile, or
// in the same frame, is no fault.
TEST_F(Lifecycle, AGradualDestroySwitchesOffAtOnceAndFreesASliceAFrame) {
  const std::size_t per_frame = World::kGradualDestroysPerFrame;
  GameObject& root = make("Root");
  root.add_component<Probe>().record_frames = false;
  GameObject& branch = make("Branch", &root.transform());
  branch.add_component<Probe>().record_frames = false;
  for (std::size_t i = 0; i < 2 * per_frame; ++i)
    make("Leaf", i % 2 ? &root.transform() : &branch.transform()).add_component<Probe>();
  GameObject& other = make("Other");
  const std::size_t total = 2 * per_frame + 2;
  ASSERT_EQ(eng->world().object_count(), total + 1);
  const engine::ObjectHandle h_root = engine::handle_of(root), h_branch = engine::handle_of(branch);
  journal.clear();

  eng->world().destroy_gradually(root);
  EXPECT_FALSE(root.active_in_hierarchy());
  EXPECT_EQ(journal.of("disable").size(), total) << "switched off at once";
  EXPECT_EQ(eng->world().find_all<Probe>().size(), 0u);
  EXPECT_EQ(eng->world().find_object("Leaf"), nullptr);
  eng->world().destroy_gradually(root);  // asked twice: the same
  journal.clear();
  std::size_t frames = 0;
  for (; h_root.alive() && frames < 10; ++frames) {
    const std::size_t before = eng->world().object_count();
    eng->frame(0.02);
    EXPECT_LE(before - eng->world().object_count(), per_frame);
    EXPECT_TRUE(journal.of("update").empty()) << "a switched-off leaf updated";
  }
  EXPECT_FALSE(h_root.alive());
  EXPECT_FALSE(h_branch.alive());
  EXPECT_EQ(frames, (total + per_frame - 1) / per_frame);
  const Lines destroys = journal.of("destroy");
  EXPECT_EQ(destroys.size(), total) << "each component's destroy once";
  EXPECT_EQ(destroys.back(), "Root.probe:destroy") << "the parent went before its children";
  EXPECT_TRUE(engine::handle_of(other).alive());
  EXPECT_EQ(eng->world().object_count(), 1u);

  // Destroyed outright while on its way: gone at the frame's end, with no second destroy.
  GameObject& again = make("Again");
  for (int i = 0; i < 3; ++i) make("Leaf", &again.transform()).add_component<Probe>();
  journal.clear();
  eng->world().destroy_gradually(again);
  eng->world().destroy(again);
  eng->frame(0.02);
  eng->frame(0.02);
  EXPECT_EQ(journal.of("destroy").size(), 3u);
  EXPECT_EQ(eng->world().object_count(), 1u);
}

/// Counts its updates (outside itself: it may be freed) and runs a callback in one of them.
class Doer : public engine::Component {
 public:
  std::function<void(Doer&)> act;
  int* updates = nullptr;
  void update() override {
    ++*updates;
    if (act) std::exchange(act, {})(*this);
  }
};

TEST_F(Lifecycle, DestroyAndReparentFromInsideAnUpdateAreSafe) {
  GameObject& a = make("A");
  GameObject& b = make("B");
  GameObject& c = make("C", &b.transform());
  GameObject& d = make("D");
  int updates[4] = {};
  Doer& da = a.add_component<Doer>();
  Doer& dd = d.add_component<Doer>();
  b.add_component<Doer>().updates = &updates[1];
  c.add_component<Doer>().updates = &updates[2];
  da.updates = &updates[0];
  dd.updates = &updates[3];
  eng->frame(0.02);
  ASSERT_EQ(updates[0] + updates[1] + updates[2] + updates[3], 4);

  // A destroys B (and so C) at once and itself at the end of the frame, and moves D under B's
  // former place in the tree; D re-parents itself under A while it runs.
  da.act = [&](Doer& self) {
    eng->world().destroy_immediate(b);
    eng->world().destroy(self.game_object());
    self.game_object().add_component<Probe>();
  };
  dd.act = [&](Doer& self) { self.transform().set_parent(&a.transform(), true); };
  const engine::ObjectHandle hd = engine::handle_of(d);
  eng->frame(0.02);
  EXPECT_EQ(updates[1], 1) << "destroyed before its turn: no update";
  EXPECT_EQ(updates[2], 1);
  EXPECT_EQ(updates[3], 2);
  EXPECT_FALSE(hd.alive()) << "D was moved under A, which went at the end of the frame";
  EXPECT_EQ(eng->world().object_count(), 0u);
  eng->frame(0.02);
}

TEST_F(Lifecycle, LookupsFindOnlyActiveObjects) {
  GameObject& on = make("On");
  on.set_tag("Portal");
  on.add_component<Probe>().label = "on";
  GameObject& off_parent = make("OffParent");
  GameObject& hidden = make("Hidden", &off_parent.transform());
  hidden.set_tag("Portal");
  hidden.add_component<Probe>().label = "hidden";
  off_parent.set_active(false);
  GameObject& disabled_component = make("Disabled");
  disabled_component.add_component<Probe>().set_enabled(false);

  EXPECT_EQ(eng->world().find_objects_with_tag("Portal"), (std::vector<GameObject*>{&on}));
  EXPECT_EQ(eng->world().find_object("Hidden"), nullptr);
  EXPECT_EQ(eng->world().find_object("On"), &on);
  const auto probes = eng->world().find_all<Probe>();
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0]->label, "on");
  EXPECT_EQ(off_parent.get_component_in_children<Probe>(), nullptr);
  EXPECT_EQ(off_parent.get_component_in_children<Probe>(true), hidden.get_component<Probe>());
  EXPECT_EQ(hidden.get_component_in_parent<Probe>(), hidden.get_component<Probe>());

  off_parent.set_active(true);
  EXPECT_EQ(eng->world().find_objects_with_tag("Portal").size(), 2u);
  EXPECT_EQ(eng->world().find_object("Hidden"), &hidden);
  eng->world().destroy_immediate(on);
  EXPECT_EQ(eng->world().find_objects_with_tag("Portal"), (std::vector<GameObject*>{&hidden}));
  EXPECT_EQ(eng->world().find_all<Probe>().size(), 2u);
  EXPECT_EQ(eng->world().find_first<Probe>()->label, "hidden");
}

/// A Probe of a kind of its own: a look-up by the base type finds it too.
class LoudProbe : public Probe {};

TEST_F(Lifecycle, TypeLookupsFollowAddsAndDestroysInCreationOrder) {
  World& world = eng->world();
  GameObject& a = make("A");
  a.add_component<Probe>().label = "a";
  EXPECT_EQ(world.find_all<Probe>().size(), 1u);  // the type's list is made here
  EXPECT_EQ(world.find_first<LoudProbe>(), nullptr);
  GameObject& b = make("B");
  b.add_component<LoudProbe>().label = "b";
  GameObject& c = make("C");
  c.add_component<Probe>().label = "c";
  auto labels = [&] {
    std::string out;
    world.for_each<Probe>([&](Probe& p) { out += p.label; });
    return out;
  };
  EXPECT_EQ(labels(), "abc") << "added after the first look-up, in creation order";
  ASSERT_NE(world.find_first<LoudProbe>(), nullptr);
  EXPECT_EQ(world.find_first<LoudProbe>()->label, "b");

  world.destroy(a);
  EXPECT_EQ(labels(), "abc") << "a deferred destroy waits for the end of the frame";
  eng->frame(0.02);  // the world drops the destroyed and frees them
  EXPECT_EQ(labels(), "bc");
  GameObject& d = make("D");
  d.add_component<LoudProbe>().label = "d";
  EXPECT_EQ(labels(), "bcd");
  EXPECT_EQ(world.find_all<LoudProbe>().size(), 2u);
  world.destroy_immediate(b);
  EXPECT_EQ(labels(), "cd") << "gone at once";
  eng->frame(0.02);
  EXPECT_EQ(labels(), "cd");
  EXPECT_EQ(world.find_first<LoudProbe>()->label, "d");
}

/// A class whose Component part is not at its start: a look-up by it finds the start of each.
struct Heard {
  virtual ~Heard() = default;
  int heard = 0;
};
class ListeningProbe : public Heard, public Probe {};

TEST_F(Lifecycle, ALookupFindsEachComponentOfAClassWhoseComponentPartIsNotItsStart) {
  World& world = eng->world();
  ListeningProbe& first = make("A").add_component<ListeningProbe>();
  make("B").add_component<Probe>();
  EXPECT_EQ(world.find_all<ListeningProbe>(), (std::vector<ListeningProbe*>{&first}));
  ListeningProbe& second = make("C").add_component<ListeningProbe>();
  const std::vector<ListeningProbe*> found = world.find_all<ListeningProbe>();
  EXPECT_EQ(found, (std::vector<ListeningProbe*>{&first, &second}))
      << "the second placed as the first was";
  ASSERT_NE(static_cast<void*>(&second),
            static_cast<void*>(static_cast<engine::Component*>(&second)));
  EXPECT_EQ(world.find_all<Probe>().size(), 3u);
}

class QuietProbe : public Probe {};
class Marker : public engine::Component {};
class Flag : public engine::Component {};
class Badge : public engine::Component {};

TEST_F(Lifecycle, AnObjectsLookUpByTypeFollowsItsComponents) {
  GameObject& o = make("O");
  EXPECT_EQ(o.get_component<Probe>(), nullptr);
  EXPECT_EQ(o.get_component<LoudProbe>(), nullptr);
  LoudProbe& loud = o.add_component<LoudProbe>();
  EXPECT_EQ(o.get_component<LoudProbe>(), &loud) << "an answer of none is dropped by an add";
  EXPECT_EQ(o.get_component<Probe>(), &loud) << "a base type finds the derived component";
  o.add_component<Probe>();
  EXPECT_EQ(o.get_component<Probe>(), &loud) << "still the first in the object's order";
  // More types asked for than the object keeps answers for: each is still right.
  Marker& marker = o.add_component<Marker>();
  Flag& flag = o.add_component<Flag>();
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(o.get_component<Marker>(), &marker);
    EXPECT_EQ(o.get_component<Flag>(), &flag);
    EXPECT_EQ(o.get_component<Badge>(), nullptr);
    EXPECT_EQ(o.get_component<QuietProbe>(), nullptr);
    EXPECT_EQ(o.get_component<LoudProbe>(), &loud);
    EXPECT_EQ(o.get_component<Probe>(), &loud);
  }
  Badge& badge = o.add_component<Badge>();
  EXPECT_EQ(o.get_component<Badge>(), &badge);
}

/// Adds components to its own object while that object is being switched off.
class AddsOnDisable : public engine::Component {
 public:
  void on_disable() override {
    for (int i = 0; i < 8; ++i) game_object().add_component<Probe>();
  }
};

TEST_F(Lifecycle, AComponentAddedWhileSwitchingOffIsSafe) {
  GameObject& o = make("O");
  o.add_component<AddsOnDisable>();
  o.add_component<Probe>();
  o.set_active(false);
  EXPECT_EQ(o.components().size(), 10u);
  o.set_active(true);
  eng->frame(0.02);
  EXPECT_EQ(journal.of("start").size(), 9u);
}

}  // namespace
