#pragma once
// The order canvases stack in, and fitting them to the screen: both drawing and hit testing
// rely on it.
#include <vector>

namespace engine {

class Canvas;
class Engine;

/// Active canvases, the top-most first: higher sorting layer, then higher order, then the one
/// created later.
std::vector<Canvas*> ui_canvases_top_first(const Engine& engine);
/// The same into `out` (cleared first), reusing its room: for the per-frame walks.
void ui_canvases_top_first(const Engine& engine, std::vector<Canvas*>& out);
/// Runs the layout groups and records each canvas's area for this screen size.
void ui_layout(Engine& engine, int screen_width, int screen_height);

}  // namespace engine
