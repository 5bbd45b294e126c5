#pragma once
// Keeps the staircase's labels apart on screen. Seen from far off (a tall phone, a tablet) the
// rows of the upper steps crowd towards the horizon until their labels lie over one another;
// a label that would overlap one that matters more fades out instead, and comes back once there
// is room for it again. The step reached and the steps by the swarm matter most, then the top
// step (how high a run can go), then the nearer labels (larger on screen) before the farther.
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace engine {
class Camera;
class MeshRenderer;
class TextMesh;
}  // namespace engine

namespace KestrelQuiverfall {

class Podium;

class StaircaseLabels : public engine::Component {
 public:
  /// A label's box in its own units (width, height): its plate, which holds the letters.
  glm::vec2 label_box{2.92f, 1.3f};
  /// The room kept between two boxes on screen, as a share of the smaller one's height.
  float gap = 0.15f;
  /// A hidden label comes back only with this much more room (a share of its height), so that
  /// one at the edge of fitting does not blink on and off as the camera moves.
  float return_room = 0.15f;
  /// Seconds a label takes to fade out or in.
  float fade_seconds = 0.25f;

  /// A label's place on screen: x from 0 to the screen's width over its height, y from 0 to 1,
  /// both from the bottom-left corner, so that a distance means the same across and up.
  struct Box {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    bool overlaps(const Box& o, float room) const;
  };
  /// The box `label` covers in `camera`'s view on a screen of `aspect` (width / height), when it
  /// faces the camera; false when it lies behind the camera.
  static bool screen_box(const engine::Transform& label, glm::vec2 size,
                         const engine::Camera& camera, float aspect, Box& out);

  void late_update() override;
  std::string check_layout() const override;

 private:
  struct Label {
    int index = 0;  // in the order gathered
    const Podium* step = nullptr;
    engine::TextMesh* text = nullptr;
    std::vector<engine::MeshRenderer*> plates;
    int rank = 0;        // lower goes first: the step reached, by the swarm, the top one, the rest
    float depth = 0.0f;  // along the view; nearer goes first within a rank
    float alpha = 1.0f;
    bool placed = false;  // on screen this frame
    bool wanted = false;  // has room this frame
    Box box;
  };
  void gather();
  float screen_aspect() const;

  std::vector<Label> labels_;
  std::vector<Label*> order_;
  std::vector<const Label*> kept_;
  std::vector<const Podium*> steps_;
  bool gathered_ = false;
};

}  // namespace KestrelQuiverfall
