/*
 * Keeps the window's edge insets in a service on the engine that is created at the first write, so
 * a reader who comes earlier gets zeros. The parser turns text into insets and touches its output
 * only after all four numbers have passed.
 */
#include "platform/ui/ui_safe_area.h"

#include <charconv>
#include <memory>

namespace engine {

UiInsets ui_insets(const Engine& engine) {
  const UiSafeArea* area = engine.service<UiSafeArea>();
  return area ? area->insets : UiInsets{};
}

void ui_set_insets(Engine& engine, const UiInsets& insets) {
  UiSafeArea* area = engine.service<UiSafeArea>();
  if (!area) area = &engine.add_service(std::make_unique<UiSafeArea>());
  area->insets = insets;
}

bool parse_ui_insets(std::string_view text, UiInsets& out, std::string& error) {
  int v[4] = {0, 0, 0, 0};
  std::string_view rest = text;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = rest.find(',');
    // The last part takes everything that is left, so a surplus number fails the whole-part check
    // below: "1,2,3,4,5" is refused at "4,5".
    const std::string_view part = i < 3 ? rest.substr(0, comma) : rest;
    if ((i < 3 && comma == std::string_view::npos) || part.empty()) {
      error = "expected T,R,B,L in pixels, not '" + std::string(text) + "'";
      return false;
    }
    const char* end = part.data() + part.size();
    auto [ptr, ec] = std::from_chars(part.data(), end, v[i]);
    if (ec != std::errc() || ptr != end || v[i] < 0 || v[i] > 16384) {
      error = "each inset is a whole number of pixels 0..16384, not '" + std::string(part) + "'";
      return false;
    }
    if (i < 3) rest = rest.substr(comma + 1);
  }
  out = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
         static_cast<float>(v[3])};
  return true;
}

}  // namespace engine
