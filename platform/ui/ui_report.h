#pragma once
// What the interface shows, as a list a layout check can read: every visible control and text
// with its rectangle in window pixels, the size its letters are drawn at, whether the words fit
// their box, their contrast against what lies behind them, and whether a tap reaches the control.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace engine {

class Engine;
class Renderer;

/// The report for a window of `screen_width` x `screen_height` pixels. Rectangles are
/// [left, top, right, bottom] in pixels from the window's top-left corner; sizes are canvas
/// units (3 to a dp on a phone 360 dp wide, where the 1080-unit canvas spans the short side).
/// `renderer` measures the texts (may be null: nothing is measured).
nlohmann::json ui_report(Engine& engine, const Renderer* renderer, int screen_width,
                         int screen_height);

/// WCAG contrast ratio of two opaque colours (1..21).
float ui_contrast(glm::vec3 a, glm::vec3 b);

}  // namespace engine
