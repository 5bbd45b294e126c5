/*
 * Turns an element's name path into a screen pixel. The text before the first slash picks an
 * active root, the rest is looked up below it, and the object's laid-out box is then scaled from
 * canvas units to pixels. A failure at any stage ends in an empty result.
 */
#include "app/ui_locate.h"

#include "platform/core/engine.h"
#include "platform/input/pointer_input.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_frame.h"

namespace KestrelQuiverfall {

bool element_pixel(engine::GameObject& object, const engine::PointerInput& pointer, glm::vec2& out,
                   glm::vec2 offset) {
  // Laid out for this screen first: before the first frame a canvas still has its reference
  // size, and on any other shape the element would be looked for in the wrong place.
  engine::ui_layout(object.engine(), pointer.screen_width(), pointer.screen_height());
  engine::UiFrame frame;
  engine::Canvas* canvas = nullptr;
  if (!object.active_in_hierarchy() || !engine::ui_frame_of(object, frame, &canvas) || !canvas)
    return false;
  const float scale = canvas->scale_for(pointer.screen_width(), pointer.screen_height(),
                                        engine::ui_insets(canvas->engine()));
  const engine::UiBox box = frame.box();
  // Canvas y runs upwards, so the offset's y is negated here and the result flipped below: centre
  // y 50, height 20, offset 0.5 and scale 2 give 80, which on an 800-pixel screen is 720 from the
  // top.
  const glm::vec2 c = (box.center() + box.size() * glm::vec2(offset.x, -offset.y)) * scale;
  out = {c.x, static_cast<float>(pointer.screen_height()) - c.y};
  return true;
}

engine::GameObject* find_path(engine::World& world, const std::string& root,
                              const std::string& path) {
  engine::GameObject* found = nullptr;
  world.for_each_root([&](engine::GameObject& r) {
    // A root of the right name that lacks the path does not end the search; a later namesake may
    // still match.
    if (!found && r.name() == root && r.active_in_hierarchy())
      if (engine::Transform* t = r.transform().find(path)) found = &t->game_object();
  });
  return found;
}

std::optional<glm::vec2> locate_element(engine::World& world, const engine::PointerInput& pointer,
                                        const std::string& full_path, glm::vec2 offset) {
  const size_t slash = full_path.find('/');
  engine::GameObject* object = nullptr;
  if (slash == std::string::npos) {
    world.for_each_root([&](engine::GameObject& r) {
      if (r.name() == full_path && r.active_in_hierarchy()) object = &r;
    });
  } else {
    object = find_path(world, full_path.substr(0, slash), full_path.substr(slash + 1));
  }
  glm::vec2 at;
  // The object found may itself be inactive; element_pixel rejects it then.
  if (!object || !element_pixel(*object, pointer, at, offset)) return std::nullopt;
  return at;
}

}  // namespace KestrelQuiverfall
