#pragma once
// Which element the pointer is over.
#include <glm/glm.hpp>

namespace engine {

class Canvas;
class Engine;
class GameObject;

/// One element hit by the pointer.
struct UiHit {
  GameObject* object = nullptr;
  Canvas* canvas = nullptr;
};

/// The top-most raycast target under `pixel` (origin bottom-left): canvases top-first, and
/// inside one canvas the element drawn last (later in hierarchy order) first.
UiHit ui_hit_test(Engine& engine, glm::vec2 pixel);
/// Whether `object` cuts what its children draw and take to its rect: a scroll view's viewport
/// always does, any other element when its rect asks to.
bool ui_clips(const GameObject& object);
/// Pixel (origin bottom-left) -> canvas units of `canvas`.
glm::vec2 ui_pixel_to_canvas(const Canvas& canvas, glm::vec2 pixel, int screen_width,
                             int screen_height);

}  // namespace engine
