#pragma once
// Filled rectangles, and the sprite names content gives them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace engine {

/// A filled rectangle: a colour, optionally a texture ("Quiverfall/Image/Arrow/3" names
/// content/Quiverfall/Image/Arrow/3.png) or a simple shape ("shape:rect", "shape:circle",
/// "shape:round" for rounded corners), a shape optionally tinted ("shape:round#2E86DE", RGB or
/// RGBA in hex) so that two faces can differ by sprite alone. Disabling the component hides it.
/// A picture made at run time (a decoded GIF frame): RGBA rows from the top. Shared, so that
/// several images can show it; the painter uploads it once, by its id.
struct UiPicture {
  UiPicture(glm::ivec2 size_pixels, std::vector<std::uint8_t> rgba_pixels);
  glm::ivec2 size{0};
  std::vector<std::uint8_t> rgba;
  /// Unique for the process's life.
  std::uint64_t id = 0;
};

class UiImage : public Component {
 public:
  glm::vec4 color{1.0f};
  std::string sprite = "shape:rect";
  /// When set, drawn instead of the sprite's texture (the colour still tints it).
  std::shared_ptr<const UiPicture> picture;
  /// Receives the pointer (a transparent image still does).
  bool raycast_target = true;
};

/// A sprite name taken apart (every frame, for every image: so it copies nothing).
struct UiSprite {
  enum class Shape { Texture, Rect, Circle, Round } shape = Shape::Rect;
  std::string_view texture;  // resource path, for Shape::Texture: a view into the parsed name
  glm::vec4 tint{1.0f};
};
/// Unknown shapes and bad tints fall back to a plain rectangle (and `ok` false).
UiSprite parse_ui_sprite(std::string_view sprite, bool* ok = nullptr);

}  // namespace engine
