#include "app/ui_locate.h"

#include "platform/core/engine.h"
#include "platform/input/pointer_input.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_frame.h"

namespace KestrelQuiverfall {

bool element_pixel(engine::GameObject& object, const engine::PointerInput& pointer,
                   glm::vec2& out) {
  engine::UiFrame frame;
  engine::Canvas* canvas = nullptr;
  if (!object.active_in_hierarchy() || !engine::ui_frame_of(object, frame, &canvas) || !canvas)
    return false;
  const float scale = canvas->scale_for(pointer.screen_width(), pointer.screen_height());
  const glm::vec2 c = frame.box().center() * scale;
  out = {c.x, static_cast<float>(pointer.screen_height()) - c.y};
  return true;
}

engine::GameObject* find_path(engine::World& world, const std::string& root,
                              const std::string& path) {
  for (engine::GameObject* r : world.roots())
    if (r->name() == root && r->active_in_hierarchy())
      if (engine::Transform* t = r->transform().find(path)) return &t->game_object();
  return nullptr;
}

std::optional<glm::vec2> locate_element(engine::World& world, const engine::PointerInput& pointer,
                                        const std::string& full_path) {
  const size_t slash = full_path.find('/');
  if (slash == std::string::npos) return std::nullopt;
  engine::GameObject* object =
      find_path(world, full_path.substr(0, slash), full_path.substr(slash + 1));
  glm::vec2 at;
  if (!object || !element_pixel(*object, pointer, at)) return std::nullopt;
  return at;
}

}  // namespace KestrelQuiverfall
