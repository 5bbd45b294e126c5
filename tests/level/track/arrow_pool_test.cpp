/*
 * Tests how arrows are handed out, shown and given back. The Pool fixture builds the Holder and
 * the pool controller and runs a frame; tests then reach the controller through its static
 * Instance(). An arrow leaves the pool through get_item(), by index or by name, may be moved under
 * another parent, and returns through destroy_self() with its pose reset and its place on the free
 * list restored. The wooden arrow has no pool, so the same call destroys it.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/holder.h"
#include "level/arrows/arrow_skins.h"
#include "level/game_pool_controller.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/pool/pool.h"
#include "platform/scene/mesh_renderer.h"
#include "support/game_fixture.h"

namespace {

using KestrelQuiverfall::BaseArrow;
using KestrelQuiverfall::GamePoolController;

// Extends the game fixture, so a test can run frames and reach the engine through the same object
// it takes arrows from.
struct Pool : qf_test::GameFixture {
  Pool() {
    std::string error;
    EXPECT_NE(engine().templates().instantiate("Quiverfall/Prefabs/Holder", nullptr, &error),
              nullptr)
        << error;
    EXPECT_NE(engine().templates().instantiate("Quiverfall/Prefabs/arrow/GamePoolController",
                                               nullptr, &error),
              nullptr)
        << error;
    // One frame runs before a test takes its first arrow, so the controller has been through its
    // start.
    frame();
  }
  // The pointer form is for checking that the controller has registered itself; front()
  // dereferences it without a check and relies on that.
  GamePoolController* registered() { return GamePoolController::Instance(); }
  GamePoolController& front() { return *registered(); }
};

TEST(ArrowPool, EverySkinComesFromItsOwnTemplate) {
  Pool pool;
  ASSERT_NE(pool.registered(), nullptr);
  // Skin index, pool name and mesh model must agree: get_item(i) has to give the arrow whose model
  // is pool_type[i]. An entry out of order in the table would show up here.
  for (int i = 0; i < KestrelQuiverfall::kPooledSkinCount; ++i) {
    const std::string& name = pool.front().pool_type[static_cast<size_t>(i)];
    engine::Transform* arrow = pool.front().get_item(i);
    ASSERT_NE(arrow, nullptr) << name;
    EXPECT_TRUE(arrow->game_object().active_in_hierarchy());
    EXPECT_NE(arrow->game_object().get_component<BaseArrow>(), nullptr) << name;
    const auto* mesh = arrow->game_object().get_component<engine::MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->model, name);
  }
  // An index outside the table gives null and not a substitute, unlike item_for_skin(), which
  // falls back to the first skin.
  EXPECT_EQ(pool.front().get_item(12), nullptr);
  EXPECT_EQ(pool.front().get_item(-1), nullptr);
}

TEST(ArrowPool, GivingBackResetsPoseAndTheNextTakerGetsAFreshArrow) {
  Pool pool;
  engine::GameObject& holder = pool.engine().world().create_object("Squad");
  // Away from the origin, so an arrow still hanging under this object could not pass the check for
  // world position (0, 0, 0) by chance.
  holder.transform().set_position({3, 0, 40});
  engine::Transform* arrow = pool.front().get_item("RedArrow");
  ASSERT_NE(arrow, nullptr);
  // An enemy shrinks and tilts the arrows stuck in it.
  arrow->set_parent(&holder.transform(), false);
  arrow->set_local_scale({0.7f, 0.7f, 0.8f});
  arrow->set_local_position({0.2f, 1.0f, 0.0f});
  // Counted while the arrow is out, so giving it back must raise the number by exactly one.
  const size_t free_before = pool.engine().pools().free_count("QuiverfallGamePool", "RedArrow");
  arrow->game_object().get_component<BaseArrow>()->destroy_self();
  EXPECT_FALSE(arrow->game_object().active_in_hierarchy());
  EXPECT_EQ(holder.transform().child_count(), 0);
  EXPECT_EQ(arrow->position(), glm::vec3(0, 0, 0));
  EXPECT_EQ(arrow->local_scale(), glm::vec3(1, 1, 1));
  EXPECT_EQ(pool.engine().pools().free_count("QuiverfallGamePool", "RedArrow"), free_before + 1);
  engine::Transform* again = pool.front().get_item("RedArrow");
  EXPECT_EQ(again, arrow) << "reused, not built anew";
  EXPECT_EQ(again->local_scale(), glm::vec3(1, 1, 1));
  EXPECT_EQ(again->parent(), nullptr);
}

TEST(ArrowPool, ShowPlaysTheShowStateAtTheHoldersSpeed) {
  Pool pool;
  // Set before show_self(), which passes it on to the animator's speed.
  KestrelQuiverfall::Holder::instance->show_speed = 1.5f;
  engine::Transform* arrow = pool.front().get_item("MagicWandArrow");
  auto* animator = arrow->game_object().get_component<engine::Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_FALSE(animator->enabled()) << "arrows in a swarm do not animate";
  arrow->game_object().get_component<BaseArrow>()->show_self();
  EXPECT_TRUE(animator->enabled());
  EXPECT_FLOAT_EQ(animator->speed, 1.5f);
  EXPECT_EQ(animator->current_state(), "ShowArrow");
  // At speed 1.5 this plays 1.5 s of animation, enough for the show to finish.
  pool.run_for(1.0);
  EXPECT_NEAR(arrow->local_scale().x, 1.0f, 1e-5f) << "the show ends at the arrow's own size";
}

TEST(ArrowPool, WoodenArrowIsNotPooledAndNeverLingers) {
  Pool pool;
  std::string error;
  engine::GameObject* wooden = pool.engine().templates().instantiate(
      "Quiverfall/Prefabs/arrow/WoodenArrow", nullptr, &error);
  ASSERT_NE(wooden, nullptr) << error;
  auto* arrow = wooden->get_component<KestrelQuiverfall::WoodenArrow>();
  auto* animator = wooden->get_component<engine::Animator>();
  arrow->show_self();
  EXPECT_EQ(animator->current_state(), "ShowBarbecueArrow");
  EXPECT_FALSE(animator->enabled()) << "the wooden arrow's show does not enable its animator";
  // The handle is taken while the object still exists, because it can be asked about the object
  // after destruction, when the raw pointers must not be used.
  const engine::ObjectHandle handle = engine::handle_of(*wooden);
  arrow->destroy_self();
  pool.frame();
  EXPECT_FALSE(handle.alive()) << "no pool takes it, so it goes";
}

TEST(ArrowPool, EquippedSkinOutsideTheTableFallsBackToTheFirst) {
  Pool pool;
  // Skin 4 is inside the table and gives its own name. 12 is just past the end and -3 below the
  // start, and both give the first entry, so a bad saved skin still yields an arrow.
  EXPECT_EQ(pool.front().item_for_skin(4), "OrangeBlueArrow");
  EXPECT_EQ(pool.front().item_for_skin(12), "FishboneArrow");
  EXPECT_EQ(pool.front().item_for_skin(-3), "FishboneArrow");
}

}  // namespace
