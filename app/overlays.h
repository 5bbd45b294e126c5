#pragma once
// What the desktop draws over the game itself: the local ad network's rewarded break, and the
// Esc key's "close the top panel".
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace engine {
class Engine;
class Renderer;
}  // namespace engine

namespace KestrelQuiverfall {

/// Closes the settings panel when it is in; false when nothing was open.
bool close_open_panel(engine::Engine& engine);

/// Draws the break while it shows: a dark screen, the countdown and the close button.
void draw_ad_break(engine::Engine& engine, engine::Renderer& renderer);

/// A small band of text (one or two lines, split at '\n') across the top of the screen: the
/// last session's crash.
void draw_notice(engine::Renderer& renderer, const std::string& text);

/// While the break shows it takes every tap: true when the break is showing (the tap then went
/// to its close button or nowhere). `pixel` from the window's top-left corner.
bool ad_break_takes_tap(engine::Engine& engine, engine::Renderer& renderer, glm::vec2 pixel,
                        glm::ivec2 viewport);

/// Adds the break's close button and texts to an interface report while it shows.
void add_ad_break_to_report(engine::Engine& engine, const engine::Renderer& renderer,
                            nlohmann::json& report);

}  // namespace KestrelQuiverfall
