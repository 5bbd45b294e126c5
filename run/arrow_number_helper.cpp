#include "run/arrow_number_helper.h"

#include <algorithm>
#include <string>

#include "platform/scene/mesh_renderer.h"
#include "run/arrow_papa_controller.h"

namespace KestrelQuiverfall {
namespace {
// The plate is made for two digits with half a digit's margin each side; every digit more
// widens it by one digit (figures are all one width), so that a count up to 99999 stays on it.
constexpr float kPlateDigits = 2.0f;
constexpr float kPlateMargins = 1.0f;
}  // namespace

void ArrowNumberHelper::update_number() {
  engine::TextMesh* text = number.get();
  const ArrowPapaController* swarm = papa.get();
  if (!text || !swarm) return;
  text->text = std::to_string(swarm->Arrow_Number());
  if (engine::Transform* plate = transform().find("Plate")) {
    glm::vec3 scale = plate->local_scale();
    if (plate_width_ < 0.0f) plate_width_ = scale.x;
    const float digits = std::max(kPlateDigits, static_cast<float>(text->text.size()));
    scale.x = plate_width_ * (digits + kPlateMargins) / (kPlateDigits + kPlateMargins);
    plate->set_local_scale(scale);
  }
}

void ArrowNumberHelper::update() {
  const engine::Transform* cluster = arrow_cluster.get();
  if (!cluster) return;
  const glm::vec3 c = cluster->local_position();
  transform().set_local_position({c.x, transform().local_position().y, c.z - trail});
}

}  // namespace KestrelQuiverfall
