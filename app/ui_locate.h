#pragma once
// Finds an interface element on the screen, for whoever taps it by name (the autoplayer, a
// script's "tap" line): a name still finds its button after the layout moves it.
#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace engine {
class GameObject;
class PointerInput;
class World;
}  // namespace engine

namespace KestrelQuiverfall {

/// Where an interface element's centre, moved by `offset` times its size (x right, y down), is
/// on the screen, in pixels from the top-left corner; false when it is inactive or not on a
/// canvas.
bool element_pixel(engine::GameObject& object, const engine::PointerInput& pointer, glm::vec2& out,
                   glm::vec2 offset = {0.0f, 0.0f});

/// The object at `path` under the active root object named `root`; nullptr when there is none.
engine::GameObject* find_path(engine::World& world, const std::string& root,
                              const std::string& path);

/// "ROOT/PATH/TO/ELEMENT" (or a root alone) on the screen, its centre moved by `offset` times
/// its size; nullopt while it is not there or not shown.
std::optional<glm::vec2> locate_element(engine::World& world, const engine::PointerInput& pointer,
                                        const std::string& full_path,
                                        glm::vec2 offset = {0.0f, 0.0f});

}  // namespace KestrelQuiverfall
