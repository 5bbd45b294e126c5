#pragma once
// The window's edges that the system draws over (a status bar, a camera cut-out, a home bar):
// the interface keeps its controls and texts out of them.
#include <string>
#include <string_view>

#include "platform/core/engine.h"

namespace engine {

/// Pixels covered at each edge of the window.
struct UiInsets {
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float left = 0.0f;
  bool operator==(const UiInsets&) const = default;
};

/// Held by the engine when the platform (or a command line) knows the insets; without it there
/// are none.
class UiSafeArea : public Engine::ServiceBase {
 public:
  UiInsets insets;
};

/// The insets the interface keeps clear of now.
UiInsets ui_insets(const Engine& engine);
/// Sets them, adding the service when there is none yet.
void ui_set_insets(Engine& engine, const UiInsets& insets);
/// "T,R,B,L" in whole pixels, each 0..16384; false with `error` set otherwise.
bool parse_ui_insets(std::string_view text, UiInsets& out, std::string& error);

}  // namespace engine
