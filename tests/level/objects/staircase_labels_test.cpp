// Two podium steps seen from so far down the track that their rows of labels lie over one another
// on screen: one row shows and the other fades, never both at once.
#include <gtest/gtest.h>

#include <string>

#include "level/podium/podium.h"
#include "level/podium/staircase_labels.h"
#include "platform/core/engine.h"
#include "platform/scene/mesh_renderer.h"
#include "support/game_fixture.h"

namespace {

using KestrelQuiverfall::Podium;
using KestrelQuiverfall::StaircaseLabels;

struct Staircase {
  qf_test::GameFixture game;
  Podium* near = nullptr;
  Podium* far = nullptr;
  engine::Camera* camera = nullptr;

  Staircase() {
    nlohmann::json steps = nlohmann::json::array();
    for (int i = 0; i < 2; ++i)
      steps.push_back({{"name", "Podium (" + std::to_string(i) + ")"},
                       {"template", "Quiverfall/Prefabs/podium/Podium"},
                       {"transform", {{"position", {0, 0, 1.0 + 3.2 * i}}}},
                       {"components", {{{"component", "Podium"}, {"magnification", 1.0 + i}}}}});
    const nlohmann::json entry = {{"name", "Podiums"},
                                  {"template", "Quiverfall/Prefabs/podium/Staircase"},
                                  {"children", steps}};
    std::string error;
    engine::GameObject* root =
        game.engine().templates().instantiate_entry(entry, "staircase test", nullptr, &error);
    EXPECT_NE(root, nullptr) << error;
    if (!root) return;
    auto podiums = root->get_components_in_children<Podium>();
    near = podiums.at(0);
    far = podiums.at(1);
    camera = &game.engine().world().create_object("Camera").add_component<engine::Camera>();
    camera->horizontal_fov_degrees = 66.0f;
    look_from(120.0f);
  }
  /// The camera `height` over the ground, `distance` in front of the first step, looking along
  /// the track.
  void look_from(float distance, float height = 6.0f) {
    camera->transform().set_position({0.0f, height, 1.0f - distance});
    camera->transform().set_rotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  static float alpha(const Podium& step) {
    float a = -1.0f;
    for (engine::Transform* label : step.text_papa->children()) {
      const float text = label->game_object().get_component<engine::TextMesh>()->color.a;
      for (auto* plate : label->game_object().get_components_in_children<engine::MeshRenderer>())
        EXPECT_EQ(plate->tint.a, text) << "a plate fades with its label";
      if (a >= 0.0f) {
        EXPECT_EQ(a, text) << "both labels of a step fade alike";
      }
      a = text;
    }
    return a;
  }
  /// Runs `seconds`, failing on any frame where the two rows both show.
  void run_apart(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
      game.frame();
      EXPECT_FALSE(alpha(*near) > 0.0f && alpha(*far) > 0.0f) << "frame " << i;
    }
  }
};

TEST(StaircaseLabels, RowsThatMeetOnScreenTakeTurnsByWhatMattersMost) {
  Staircase s;
  ASSERT_NE(s.far, nullptr);
  s.game.frame();
  s.run_apart(1.0);
  EXPECT_EQ(Staircase::alpha(*s.near), 1.0f) << "the nearer row shows";
  EXPECT_EQ(Staircase::alpha(*s.far), 0.0f);

  // The run ends on the far step: its labels take the room, the near ones give it up first.
  s.far->light_fireworks();
  s.run_apart(1.0);
  EXPECT_EQ(Staircase::alpha(*s.near), 0.0f);
  EXPECT_EQ(Staircase::alpha(*s.far), 1.0f) << "the step reached always shows";
}

TEST(StaircaseLabels, TheSwarmsStepAndTheNextShowBeforeOthers) {
  Staircase s;
  ASSERT_NE(s.far, nullptr);
  s.near->trigger_podium();
  s.run_apart(1.0);
  EXPECT_EQ(Staircase::alpha(*s.near), 1.0f) << "the step the swarm stands on";
  EXPECT_EQ(Staircase::alpha(*s.far), 0.0f);
  s.far->trigger_podium();  // on to the next: it wins the room from the one behind
  s.run_apart(1.0);
  EXPECT_EQ(Staircase::alpha(*s.near), 0.0f);
  EXPECT_EQ(Staircase::alpha(*s.far), 1.0f);
}

TEST(StaircaseLabels, AHiddenRowComesBackOnceThereIsRoom) {
  Staircase s;
  ASSERT_NE(s.far, nullptr);
  s.run_apart(1.0);
  ASSERT_EQ(Staircase::alpha(*s.far), 0.0f);
  // Close by, the rows lie far apart on screen.
  s.look_from(6.0f);
  s.game.run_for(1.0);
  EXPECT_EQ(Staircase::alpha(*s.near), 1.0f);
  EXPECT_EQ(Staircase::alpha(*s.far), 1.0f);
}

TEST(StaircaseLabels, ScreenBoxesOfALabelFacingTheCamera) {
  Staircase s;
  ASSERT_NE(s.far, nullptr);
  s.look_from(10.0f, 1.25f);
  engine::Transform& label = *s.near->text_papa->children().front();
  StaircaseLabels::Box box;
  ASSERT_TRUE(StaircaseLabels::screen_box(label, {2.0f, 1.0f}, *s.camera, 0.5f, box));
  // 10 units off, at the camera's height: centred on its row, twice as wide as tall.
  EXPECT_NEAR((box.min.y + box.max.y) * 0.5f, 0.5f, 1e-4f);
  EXPECT_NEAR((box.max.x - box.min.x) / (box.max.y - box.min.y), 2.0f, 1e-3f);
  label.set_local_scale(glm::vec3(1.5f));
  StaircaseLabels::Box grown;
  ASSERT_TRUE(StaircaseLabels::screen_box(label, {2.0f, 1.0f}, *s.camera, 0.5f, grown));
  EXPECT_NEAR(grown.max.y - grown.min.y, 1.5f * (box.max.y - box.min.y), 1e-4f);
  s.look_from(-10.0f);  // the step now behind the camera
  EXPECT_FALSE(StaircaseLabels::screen_box(label, {2.0f, 1.0f}, *s.camera, 0.5f, box));

  StaircaseLabels::Box a{{0.0f, 0.0f}, {1.0f, 1.0f}}, b{{1.05f, 0.0f}, {2.0f, 1.0f}};
  EXPECT_FALSE(a.overlaps(b, 0.0f));
  EXPECT_TRUE(a.overlaps(b, 0.1f)) << "closer than the room asked for";
}

}  // namespace
