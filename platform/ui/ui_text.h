#pragma once
// A label on a canvas, and how content names its alignment.
#include <string>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

namespace engine {

enum class UiTextAlign { Left, Center, Right };

template <>
struct FieldTraits<UiTextAlign> {
  static bool parse(const nlohmann::json& v, UiTextAlign& out, FieldContext&, std::string& error) {
    const std::string s = v.is_string() ? v.get<std::string>() : std::string();
    if (s == "left")
      out = UiTextAlign::Left;
    else if (s == "center")
      out = UiTextAlign::Center;
    else if (s == "right")
      out = UiTextAlign::Right;
    else
      return error = "expected \"left\", \"center\" or \"right\"", false;
    return true;
  }
};

class UiText : public Component {
 public:
  std::string text;
  /// Letter height in canvas units.
  float size = 48.0f;
  glm::vec4 color{1.0f};
  UiTextAlign alignment = UiTextAlign::Center;

  /// The width of the words per unit of letter height, kept by ui_text_height: measuring every
  /// label every frame would decode and allocate; it is measured again when the words change.
  struct Fit {
    std::string text;
    float width_per_height = -1.0f;
  };
  mutable Fit fit;
};

}  // namespace engine
