/*
 * Turns the sideways movement of a held finger into the core's local x. Each frame compares the
 * pointer with the position kept from the frame before, so the frame of the press only records a
 * start. It acts only while the game runs and the podium entry has not happened.
 */
#include "run/arrow_papa_move_helper.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/pointer_input.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"

namespace KestrelQuiverfall {
namespace {

bool is_zero(const glm::vec3& v) { return glm::dot(v, v) < 1e-10f; }
}  // namespace

void ArrowPapaMoveHelper::awake() {
  if (const engine::PointerInput* pointer = engine().pointer())
    proportion = pointer->screen_width() / 2;
}

void ArrowPapaMoveHelper::update() {
  const GameController* game = GameController::Instance();
  ArrowPapaController* swarm = papa.get();
  if (!game || !game->is_gaming || !swarm || swarm->ready_to_check_podium) return;
  const engine::PointerInput* pointer = engine().pointer();
  if (!pointer) return;
  if (proportion <= 0) {
    // No pointer (or a one-pixel screen) when the core was created: take the width now.
    proportion = pointer->screen_width() / 2;
    if (proportion <= 0) return;
  }

  if (pointer->pressed_this_frame()) {
    offset = pointer->position();
    return;
  }
  if (!pointer->held()) {
    offset = glm::vec3(0.0f);
    return;
  }
  const glm::vec3 p = pointer->position();
  // With no stored start, a finger already down begins from where it is, so the core does not
  // jump.
  if (is_zero(offset)) offset = p;
  engine::Transform& core = transform();
  // On a screen 1080 pixels wide proportion is 540, so a drag of 135 pixels moves the core 1 unit.
  const float moved = (p.x - offset.x) / static_cast<float>(proportion) * kUnitsPerHalfScreen;
  const float x = std::clamp(core.local_position().x + moved, -kLimit, kLimit);
  core.set_local_position({x, ArrowPapaController::kCoreHeight, 0.0f});
  core.set_local_scale(swarm->squeeze_scale(x));
  offset = p;
}

}  // namespace KestrelQuiverfall
