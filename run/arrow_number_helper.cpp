#include "run/arrow_number_helper.h"

#include <string>

#include "platform/scene/mesh_renderer.h"
#include "run/arrow_papa_controller.h"

namespace KestrelQuiverfall {
void ArrowNumberHelper::update_number() {
  engine::TextMesh* text = number.get();
  const ArrowPapaController* swarm = papa.get();
  if (text && swarm) text->text = std::to_string(swarm->Arrow_Number());
}

void ArrowNumberHelper::update() {
  const engine::Transform* cluster = arrow_cluster.get();
  if (!cluster) return;
  const glm::vec3 c = cluster->local_position();
  transform().set_local_position({c.x, transform().local_position().y, c.z - trail});
}

}  // namespace KestrelQuiverfall
