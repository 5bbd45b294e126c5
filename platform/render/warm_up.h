#pragma once
// A frame nobody sees, drawn once on the start screen: a speck of each kind of thing the game
// scene draws. A driver that compiles a shader for each program and state the first time it is
// used (a software renderer does, for tens of milliseconds) then does it now, while the start
// screen stands still, and not in the frame that first shows the game scene.
#include <glm/glm.hpp>

#include "platform/render/renderer.h"

namespace engine {

/// Draws the specks (an opaque and a see-through mesh, a ground shadow, 3D text of every printable
/// ASCII sign, a particle; in the interface a plain, a rounded and a clipped rect, a label and
/// each picture the renderer holds) in one frame of its own. Call between frames; the next frame
/// clears what it drew. Adds no mesh or texture the renderer keeps. Drawn again once more
/// pictures are loaded, it reaches those too.
void draw_warm_up_frame(Renderer& renderer, glm::ivec2 viewport);

}  // namespace engine
