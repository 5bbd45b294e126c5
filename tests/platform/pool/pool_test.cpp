// Object pools: preloaded instances sleep until taken, a given-back instance sleeps again (its
// return hooks run) and is the one handed out next, unknown items and broken pool files are
// reported, and an object given back twice or to the wrong pool is refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/engine_harness.h"
#include "platform/pool/pool.h"

namespace {

using engine::GameObject;
using engine::Transform;

// Runs pools inside a whole engine: take() lends an instance out, give_back() puts it to sleep,
// and the free and total counts tell lent from sleeping. This component records what its return
// hook saw, while the journal collects the lifecycle lines of the probe components. Both are
// registered before a test touches a pool, because the instances get their components by way of
// the registry.
class ReturnCounter : public engine::Component, public engine::PoolReturnHook {
 public:
  int returns = 0;
  // Starts true, so a false read later can only have been written by the hook.
  bool active_at_return = true;
  void on_pool_return() override {
    ++returns;
    active_at_return = game_object().active_in_hierarchy();
  }
};

class Pools : public testing::Test {
 protected:
  void SetUp() override {
    engine_test::register_probe(*eng, journal);
    eng->registry().add<ReturnCounter>("ReturnCounter");
  }
  engine::PoolManager& pools() { return eng->pools(); }
  engine_test::Journal journal;  // before the engine: components write to it while the engine goes
  std::unique_ptr<engine::Engine> eng = engine_test::make_engine();
};

TEST_F(Pools, PreloadedInstancesSleepUntilTakenAndComeBackForReuse) {
  std::string error;
  ASSERT_TRUE(pools().load("test_pool", &error)) << error;
  EXPECT_EQ(pools().total_count("test_pool", "Arrow"), 3u);
  EXPECT_EQ(pools().free_count("test_pool", "Arrow"), 3u);
  // Coin is a known item with nothing preloaded; its first instance is built when one is taken.
  EXPECT_EQ(pools().total_count("test_pool", "Coin"), 0u);
  EXPECT_TRUE(journal.lines.empty()) << "preloaded instances do not wake";
  EXPECT_TRUE(eng->world().find_objects_with_tag("Arrow").empty());

  Transform* arrow = pools().take("test_pool", "Arrow");
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->parent(), nullptr);
  EXPECT_TRUE(arrow->game_object().active_in_hierarchy());
  EXPECT_EQ(arrow->game_object().name(), "Arrow");
  EXPECT_NE(arrow->find("Tip"), nullptr);
  // The first take wakes the instance, awake before enable; start is not among the lines yet.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"Arrow.arrow:awake", "Arrow.arrow:enable"}));
  EXPECT_EQ(pools().free_count("test_pool", "Arrow"), 2u);
  // Lets the pending start run now, so that the check for "start" after the second take can show
  // it does not run again.
  eng->frame(0.02);
  arrow->set_position({3, 0, 7});

  journal.clear();
  pools().give_back("test_pool", *arrow);
  ReturnCounter* counter = arrow->game_object().get_component<ReturnCounter>();
  EXPECT_EQ(counter->returns, 1);
  EXPECT_FALSE(counter->active_at_return) << "asleep before its hooks run";
  EXPECT_FALSE(arrow->game_object().active_in_hierarchy());
  // A lent instance is a root object; a sleeping one hangs under a parent again.
  EXPECT_NE(arrow->parent(), nullptr);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"Arrow.arrow:disable"}));
  EXPECT_EQ(pools().free_count("test_pool", "Arrow"), 3u);

  journal.clear();
  Transform* again = pools().take("test_pool", "Arrow");
  EXPECT_EQ(again, arrow) << "the instance given back last is the next one out";
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"Arrow.arrow:enable"}))
      << "no second awake or start";
  eng->frame(0.02);
  EXPECT_EQ(journal.of("start").size(), 0u);
  // The pool does not reset the position, so whoever takes an instance must place it.
  EXPECT_FLOAT_EQ(again->position().x, 3.0f) << "it comes back where it was given back";
  EXPECT_EQ(pools().total_count("test_pool", "Arrow"), 3u);
}

TEST_F(Pools, BuildsMoreWhenEmptyAndLoadsOnFirstUse) {
  std::vector<Transform*> taken;
  // Three takes use up the preloaded arrows and two more are built, which gives a total of 5 with
  // 0 free.
  for (int i = 0; i < 5; ++i)
    taken.push_back(pools().take("test_pool", "Arrow"));  // loads the pool
  for (Transform* t : taken) ASSERT_NE(t, nullptr);
  // std::unique drops only equal neighbours, so the pointers are sorted first; getting end() back
  // means there was no duplicate.
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(std::unique(taken.begin(), taken.end()), taken.end()) << "five distinct instances";
  EXPECT_EQ(pools().total_count("test_pool", "Arrow"), 5u);
  EXPECT_EQ(pools().free_count("test_pool", "Arrow"), 0u);
  Transform* coin = pools().take("test_pool", "Coin");
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->game_object().name(), "Coin");
}

TEST_F(Pools, UnknownItemsPoolsAndBrokenFilesAreReported) {
  engine_test::LogCapture log;
  EXPECT_EQ(pools().take("test_pool", "Nope"), nullptr);
  EXPECT_TRUE(log.any_containing("pool: test_pool has no item 'Nope'"));
  EXPECT_EQ(pools().take("no_such_pool", "Arrow"), nullptr);
  EXPECT_TRUE(log.any_containing("no_such_pool"));
  // Unlike 'Nope', this item is listed in the pool, and it fails only when its template is looked
  // up.
  EXPECT_EQ(pools().take("test_pool", "Ghost"), nullptr) << "its template is missing";
  EXPECT_TRUE(log.any_containing("no_such_template"));

  struct Case {
    const char* pool;
    const char* mentions;
  } cases[] = {{"bad_preload", "preload"}, {"no_items", "items"}, {"nameless", "name"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pool);
    std::string error;
    EXPECT_FALSE(pools().load(c.pool, &error));
    // rfind from position 0 can match only at the very start, which makes this a prefix check.
    EXPECT_EQ(error.rfind("pool: ", 0), 0u) << error;
    EXPECT_NE(error.find(std::string(c.pool) + ".json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    // A failed load leaves no half-built pool behind to take from.
    EXPECT_EQ(pools().take(c.pool, "Arrow"), nullptr);
  }
  // Only the pool that loaded made anything: its root and its three sleeping arrows.
  EXPECT_EQ(eng->world().object_count(), 1u + 3u * 2u);
}

TEST_F(Pools, RefusesAnObjectGivenBackTwiceOrToTheWrongPool) {
  Transform* arrow = pools().take("test_pool", "Arrow");
  ASSERT_NE(arrow, nullptr);
  pools().give_back("test_pool", *arrow);
  engine_test::LogCapture log;
  pools().give_back("test_pool", *arrow);
  EXPECT_TRUE(log.any_containing("pool: 'Arrow' was given back to test_pool twice"));
  // Taking one left 2 free and the first return made it 3; the refused second return neither adds
  // an entry nor runs the hook again.
  EXPECT_EQ(pools().free_count("test_pool", "Arrow"), 3u);
  EXPECT_EQ(arrow->game_object().get_component<ReturnCounter>()->returns, 1);
  // Four takes: four different instances, never one handed out twice.
  std::vector<Transform*> taken;
  // One more than the 3 free, so a doubled entry would show up as the same pointer twice.
  for (int i = 0; i < 4; ++i) taken.push_back(pools().take("test_pool", "Arrow"));
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(std::unique(taken.begin(), taken.end()), taken.end());

  GameObject& stranger = eng->world().create_object("Stranger");
  pools().give_back("test_pool", stranger.transform());
  EXPECT_TRUE(log.any_containing("pool: 'Stranger' does not belong to pool test_pool"));
  // A refused object is left as it was, awake and without a parent.
  EXPECT_TRUE(stranger.active_in_hierarchy());
  EXPECT_EQ(stranger.transform().parent(), nullptr);
  // This arrow is lent out by test_pool, so naming another pool must neither put it to sleep nor
  // move it.
  pools().give_back("other_pool", *taken[0]);
  EXPECT_TRUE(log.any_containing("does not belong to pool other_pool"));
  EXPECT_TRUE(taken[0]->game_object().active_in_hierarchy());
}

TEST_F(Pools, InstancesLentToAnUnloadedSceneAreReplaced) {
  Transform* lent = pools().take("test_pool", "Arrow");
  ASSERT_NE(lent, nullptr);
  // The handle can still be asked once the object is gone, when the lent pointer must no longer be
  // followed.
  const engine::ObjectHandle h = engine::handle_of(lent->game_object());
  std::string error;
  ASSERT_TRUE(eng->scenes().load_now("empty_scene", &error)) << error;
  EXPECT_FALSE(h.alive()) << "lent out, it belonged to the scene";
  EXPECT_EQ(pools().free_count("test_pool", "Arrow"), 2u) << "the sleeping ones survive the load";
  // The destroyed instance leaves the total as well, which drops from 3 to 2.
  EXPECT_EQ(pools().total_count("test_pool", "Arrow"), 2u);
  // The two sleepers go out first and the third take builds a replacement, bringing the total back
  // to 3.
  for (int i = 0; i < 3; ++i) EXPECT_NE(pools().take("test_pool", "Arrow"), nullptr);
  EXPECT_EQ(pools().total_count("test_pool", "Arrow"), 3u);
}

}  // namespace
