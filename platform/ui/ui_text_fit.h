#pragma once
// How big a label is drawn: its own size, made smaller when the words would run out of its box.
#include "platform/ui/ui_rect_transform.h"
#include "platform/ui/ui_text.h"

namespace engine {

class Renderer;

/// The letter height, canvas units, that `text` is drawn at in `box` (canvas units) under a
/// vertical scale `scale_y`: its size, shrunk so that the longest line fits the box's width and
/// the letters its height. `renderer` measures; without one nothing is measured.
float ui_text_height(const UiText& text, const UiBox& box, float scale_y, const Renderer* renderer);

}  // namespace engine
