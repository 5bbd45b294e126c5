#pragma once
// Makes the interface components known to templates and scenes.
#include "platform/core/registry.h"

namespace engine {

/// Registers Canvas, UiRectTransform, UiImage, UiText, UiButton, UiScrollView and
/// UiHorizontalLayout.
void register_ui_components(Registry& registry);

}  // namespace engine
