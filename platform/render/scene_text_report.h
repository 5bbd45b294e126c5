#pragma once
// Where the 3D scene's labels show in the window, for checks that read the scene as a player
// does: each label of an active object in front of the camera, with its text, how opaque its
// own colour draws it and the rectangle its letters cover on screen.
#include <nlohmann/json.hpp>

namespace engine {

class Renderer;
class World;

/// One entry per label: "path", "text", "alpha" (its colour's opacity; 0 is not drawn),
/// "fade_near" and "rect" [left, top, right, bottom] in pixels from the window's top-left
/// corner, for a window of `screen_width` x `screen_height` pixels. `renderer` measures the
/// letters; with none (or no font) every rect is empty, and the list is empty with no camera.
nlohmann::json scene_text_report(World& world, const Renderer* renderer, int screen_width,
                                 int screen_height);

}  // namespace engine
