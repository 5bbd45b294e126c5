/*
 * Exercises podium steps in two ways: static lookups from magnification to step number, label and
 * short text, and live objects built from the podium template. The live tests go through step(),
 * which overrides the magnification and returns the new root; labels, sensor, animation state,
 * fireworks and tint are then read from its Podium component. The last test covers templates that
 * must fail to load. Tests that need a world make their own fixture, but settings are reached
 * through static ConstApp calls, so the reduced-motion test loads the shipped ones again at its
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/const_app.h"
#include "level/podium/podium.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/scene/particle_system.h"
#include "support/game_fixture.h"

namespace {

using KestrelQuiverfall::FireworkHelper;
using KestrelQuiverfall::Podium;

TEST(Podium, StepTableHoldsTheNearestFloatOfEachDecimal) {
  for (int n = 1; n <= 21; ++n) {
    // Both operands are exact in a double, so only the division rounds: n = 7 gives 11 / 5, the
    // double nearest to 2.2. Building the value as 1.0 + 0.2 * (n - 1) would carry the error of
    // 0.2 along with it.
    const double decimal = (4.0 + n) / 5.0;  // 1.0, 1.2, ... 5.0, correctly rounded
    const float expected = static_cast<float>(decimal);
    // Compared exactly, not within a tolerance, because step_of() has to recognise these very
    // floats. Table index is n - 1, while step numbers start at 1 and leave 0 for "not a step".
    EXPECT_EQ(Podium::step_table[static_cast<size_t>(n - 1)], expected) << n;
    EXPECT_EQ(Podium::step_of(expected), n);
  }
  // Widening a float to double is exact, so these long literals pin the stored bits of 1.2f and
  // 2.2f.
  EXPECT_EQ(static_cast<double>(Podium::step_table[1]), 1.2000000476837158);
  EXPECT_EQ(static_cast<double>(Podium::step_table[6]), 2.200000047683716);
  // A running sum of 0.2s drifts off the table and is not a step.
  float sum = 1.0f;
  // Seven additions aim at 2.4, which is entry 7 (n = 8), but each one rounds. Code that needs a
  // step value should take it from the table, not add it up.
  for (int i = 0; i < 7; ++i) sum += 0.2f;
  EXPECT_NE(sum, Podium::step_table[7]);
  EXPECT_EQ(Podium::step_of(sum), 0);
}

TEST(Podium, LabelsAndShortestText) {
  struct Case {
    float value;
    const char* label;
    const char* shortest;
  } cases[] = {{1.0f, "X1.0", "1"},    {1.2f, "X1.2", "1.2"},   {2.0f, "X2.0", "2"},
               {4.8f, "X4.8", "4.8"},  {5.0f, "X5.0", "5"},     {1.1f, "X1.1", "1.1"},
               {2.2f, "X2.2", "2.2"},  {1.25f, "X1.2", "1.25"},  // halves go to even
               {1.35f, "X1.4", "1.35"}};                         // 1.35f is a little above 1.35
  // The label keeps one decimal even for whole values (2 gives X2.0), while the shortest text
  // drops it. 1.25f is exactly representable and so a true tie, which is why it rounds down to
  // 1.2.
  for (const Case& c : cases) {
    EXPECT_EQ(Podium::label_of(c.value), c.label) << c.value;
    EXPECT_EQ(Podium::shortest_text(c.value), c.shortest) << c.value;
  }
  for (int n = 1; n <= 21; ++n) {
    const std::string label = Podium::label_of(Podium::step_table[static_cast<size_t>(n - 1)]);
    EXPECT_EQ(label.size(), 4u) << label;  // exactly one decimal on every step
  }
}

// Builds a podium from its template with just the magnification replaced. A failure is recorded
// with EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value;
// callers get the null pointer and stop on it where they check.
engine::GameObject* step(qf_test::GameFixture& game, float magnification) {
  // The nested braces after "components" make an array holding one object, which names the
  // component and the field to override.
  nlohmann::json entry = {
      {"template", "Quiverfall/Prefabs/podium/Podium"},
      {"components", {{{"component", "Podium"}, {"magnification", magnification}}}}};
  std::string error;
  engine::GameObject* root =
      game.engine().templates().instantiate_entry(entry, "podium test", nullptr, &error);
  EXPECT_NE(root, nullptr) << error;
  return root;
}

TEST(Podium, CountLabelsSensorAndAnimation) {
  qf_test::GameFixture game;
  // Table index 6 is step n = 7, so 2.2 expects count 7 and state Podium7. 1.1 lies between two
  // steps and matches none, so it expects count 0 and state Podium0, though its label still shows
  // the value.
  struct Case {
    float value;
    int count;
    const char* label;
    const char* state;
  } cases[] = {{Podium::step_table[6], 7, "X2.2", "Podium7"},
               {Podium::step_table[20], 21, "X5.0", "Podium21"},
               {1.1f, 0, "X1.1", "Podium0"}};
  for (const Case& c : cases) {
    engine::GameObject* root = step(game, c.value);
    ASSERT_NE(root, nullptr);
    auto& podium = *root->get_component<Podium>();
    // Read before any frame has run: the count and the label texts must be ready as soon as
    // instantiation returns.
    EXPECT_EQ(podium.count, c.count);
    for (engine::Transform* label : podium.text_papa->children())
      EXPECT_EQ(label->game_object().get_component<engine::TextMesh>()->text, c.label);

    auto* sensor = root->get_component<engine::BoxCollider>();
    // A frame passes before the sensor is checked, so the podium's own first-frame work must leave
    // it off too. Only active_podium() turns it on.
    game.frame();
    EXPECT_FALSE(sensor->enabled()) << "no step may react before the check line";
    podium.active_podium();
    EXPECT_TRUE(sensor->enabled());

    // Called directly, so no collision is needed. The state name is "Podium" followed by the
    // count, which ties the animator's states to the step numbers.
    podium.trigger_podium();
    EXPECT_EQ(root->get_component<engine::Animator>()->current_state(), c.state);
  }
}

TEST(Podium, FireworksLightAndBurstWithinTheirBox) {
  qf_test::GameFixture game;
  engine::GameObject* root = step(game, 3.0f);
  ASSERT_NE(root, nullptr);
  auto& podium = *root->get_component<Podium>();
  game.frame();
  // Without this check the loops below would pass on an empty list.
  ASSERT_FALSE(podium.fireworks_effects.empty());
  for (const auto& fx : podium.fireworks_effects) EXPECT_FALSE(fx->game_object().active_self());

  podium.light_fireworks();
  // The half second beyond the longest wait of 10 s leaves room for the last firework to start.
  game.run_for(10.5);  // the first burst comes within 3..10 s
  for (const auto& fx : podium.fireworks_effects) {
    // Before lighting, the object's own flag was enough. Now the whole parent chain must be
    // active, since a firework under an inactive parent would not show.
    EXPECT_TRUE(fx->game_object().active_in_hierarchy());
    EXPECT_GE(fx->play_count(), 1);
    // Local coordinates, so the box moves with the podium. It is centred in x and y but not in z,
    // which runs from -1 to 3.
    const glm::vec3 p = fx->transform().local_position();
    EXPECT_LE(std::abs(p.x), 1.58f);
    EXPECT_LE(std::abs(p.y), 5.4f);
    EXPECT_GE(p.z, -1.0f);
    EXPECT_LE(p.z, 3.0f);
  }
}

// The staircase reads "higher is better" without its labels: each step up the ramp is warmer and
// lighter than the one below (lightness carries it for players who cannot tell the hues apart).
TEST(Podium, StepsClimbTheColourRampAndTheReachedStepsLabelsGrow) {
  qf_test::GameFixture game;
  // Rec. 709 luminance weights: green counts most (0.7152) and blue least (0.0722), so a change of
  // hue alone can still change the result.
  const auto luma = [](glm::vec4 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
  glm::vec4 below(0.0f);
  // Visits steps 1, 5, 9, 13, 17 and 21, so both ends of the ramp are covered. `below` carries the
  // tint of the previous step visited, and the first has nothing to be compared with.
  for (int n = 1; n <= 21; n += 4) {
    SCOPED_TRACE(n);
    engine::GameObject* root = step(game, Podium::step_table[static_cast<std::size_t>(n - 1)]);
    ASSERT_NE(root, nullptr);
    auto& podium = *root->get_component<Podium>();
    ASSERT_TRUE(podium.step_model);
    const glm::vec4 tint = podium.step_model->tint;
    if (n > 1) {
      EXPECT_GT(luma(tint), luma(below));
      EXPECT_GT(tint.r - tint.b, below.r - below.b) << "warmer up the stairs";
    }
    below = tint;
    for (engine::Transform* label : podium.text_papa->children()) {
      auto plates = label->game_object().get_components_in_children<engine::MeshRenderer>(true);
      ASSERT_FALSE(plates.empty()) << "each label stands on a plate of its own";
      // A step of luma 0.4 allows its plate less than 0.21. The added 0.01 keeps the limit above
      // zero for very dark steps.
      EXPECT_LT(luma(plates.front()->tint), 0.5f * luma(tint) + 0.01f)
          << "the plate is dark enough for white letters";
      EXPECT_NE(label->game_object().get_component<KestrelQuiverfall::FaceCamera>(), nullptr);
    }
    // Lighting the fireworks marks the step as the one reached, and that is also what enlarges its
    // labels to lit_label_scale.
    podium.light_fireworks();
    for (engine::Transform* label : podium.text_papa->children())
      EXPECT_FLOAT_EQ(label->local_scale().x, podium.lit_label_scale);
  }
  // A ramp from all zeros to all ones makes the result equal to the blend fraction. The ramp spans
  // x1 to x5, so 3.0 gives (3 - 1) / 4 = 0.5 in every channel, alpha included.
  const std::vector<glm::vec4> ramp = {glm::vec4(0.0f), glm::vec4(1.0f)};
  EXPECT_EQ(Podium::ramp_colour(ramp, 0.5f), ramp.front()) << "below x1: the first colour";
  EXPECT_EQ(Podium::ramp_colour(ramp, 50.0f), ramp.back()) << "past x5: the last";
  // NaN fails every ordered comparison, so a plain clamp may let it through; it has to end on the
  // first colour.
  EXPECT_EQ(Podium::ramp_colour(ramp, std::nanf("")), ramp.front());
  EXPECT_EQ(Podium::ramp_colour(ramp, 3.0f), glm::vec4(0.5f));
  // With no colours to blend the answer is opaque white.
  EXPECT_EQ(Podium::ramp_colour({}, 3.0f), glm::vec4(1.0f));
}

// With reduced motion the fireworks fly with a third of their sparks, at half speed.
TEST(Podium, ReducedMotionMakesTheFireworksGentler) {
  qf_test::GameFixture game;
  ASSERT_TRUE(ConstApp::load(game.engine().content_root()));
  ASSERT_FALSE(ConstApp::reduced_motion()) << "the shipped setting is full motion";
  // Builds a new podium on each call, so the second call sees the changed setting. The numbers are
  // copied out as pairs to compare the two runs afterwards.
  const auto bursts = [&] {
    engine::GameObject* root = step(game, 2.0f);
    auto& podium = *root->get_component<Podium>();
    podium.light_fireworks();
    std::vector<std::pair<int, float>> out;
    for (const auto& fx : podium.fireworks_effects) out.push_back({fx->burst, fx->speed});
    return out;
  };
  const auto full = bursts();
  std::string text = R"({"app_id": "mushanpolan", "reduced_motion": true})";
  ConstApp::load_text(text, "test settings");
  ASSERT_TRUE(ConstApp::reduced_motion());
  const auto gentle = bursts();
  ASSERT_EQ(full.size(), gentle.size());
  for (std::size_t i = 0; i < full.size(); ++i) {
    // Integer division, with a floor of one spark: 20 allows at most 6, and 2 / 3 = 0 is raised to
    // 1.
    EXPECT_LE(gentle[i].first, std::max(1, full[i].first / 3));
    EXPECT_LE(gentle[i].second, full[i].second * 0.5f);
  }
  // A value of the wrong kind is refused with a line and leaves the motion full.
  EXPECT_FALSE(ConstApp::load_text(R"({"reduced_motion": "yes"})", "test settings"));
  // The flag was true just before, so a refused text does not keep the earlier value but falls
  // back to full motion.
  EXPECT_FALSE(ConstApp::reduced_motion());
  // Puts the shipped settings back for tests that run later in the same process.
  ConstApp::load(game.engine().content_root());
}

// A template that breaks what the code relies on fails at load, naming the file and the object.
TEST(TrackLayout, BrokenTemplatesFailAtLoadNamingFileAndObject) {
  // `object` is the path from the template's root to the object at fault, and `words` is what the
  // message must say is lacking there.
  struct Case {
    const char* resource;
    const char* object;
    const char* words;
  } cases[] = {
      {"tests/level/broken_gate_no_ban1", "BrokenLevel/Gate A", "\"ban1\""},
      {"tests/level/broken_podium_no_enemy_papa", "BrokenLevel/Podiums/Podium (3)", "enemy_papa"},
      {"tests/level/broken_enemy_no_collider", "BrokenLevel/Grunt", "BoxCollider"},
  };
  for (const Case& c : cases) {
    qf_test::GameFixture game;
    // Counted after the fixture is up, so objects the fixture itself made do not disturb the
    // comparison.
    const size_t before = game.engine().world().object_count();
    std::string error;
    EXPECT_EQ(game.engine().templates().instantiate(c.resource, nullptr, &error), nullptr)
        << c.resource;
    const std::string file = game.engine().templates().file_of(c.resource);
    EXPECT_NE(file.find("tests/fixtures/level/"), std::string::npos) << file;
    EXPECT_NE(error.find(file), std::string::npos) << error;
    // The quotes are part of the search, so a longer path that merely contains this one does not
    // match.
    EXPECT_NE(error.find("'" + std::string(c.object) + "'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
    // Checked before the next frame: half-built objects must be gone by the time instantiate()
    // returns, not at some later clean-up.
    EXPECT_EQ(game.engine().world().object_count(), before)
        << "a failed load leaves nothing behind";
    // The world must still run a frame after the failed load.
    game.frame();
  }
}

}  // namespace
