/*
 * Gives run-time pictures their ids and takes sprite names apart into a shape, a tint or a texture
 * path. The parser returns views into the name it was given, so that string must outlive the
 * result.
 */
#include "platform/ui/ui_image.h"

#include <atomic>

namespace engine {

UiPicture::UiPicture(glm::ivec2 size_pixels, std::vector<std::uint8_t> rgba_pixels)
    : size(size_pixels), rgba(std::move(rgba_pixels)) {
  static std::atomic<std::uint64_t> next{1};
  // Atomic, so pictures made on several threads still get different ids; counting starts at 1.
  id = next++;
}

UiSprite parse_ui_sprite(std::string_view sprite, bool* ok) {
  UiSprite out;
  if (ok) *ok = true;
  auto fail = [&] {
    if (ok) *ok = false;
    // A fresh value, so a shape already set before a bad tint is dropped too.
    return UiSprite{};
  };
  constexpr std::string_view kShape = "shape:";
  if (sprite.substr(0, kShape.size()) != kShape) {
    if (sprite.empty()) return fail();
    // A name without the prefix passes as a texture path; whether such a texture exists is not
    // checked.
    out.shape = UiSprite::Shape::Texture;
    out.texture = sprite;
    return out;
  }
  std::string_view rest = sprite.substr(kShape.size());
  const size_t hash = rest.find('#');
  const std::string_view kind = rest.substr(0, hash);
  if (kind == "rect")
    out.shape = UiSprite::Shape::Rect;
  else if (kind == "circle")
    out.shape = UiSprite::Shape::Circle;
  else if (kind == "round")
    out.shape = UiSprite::Shape::Round;
  else
    return fail();
  if (hash != std::string_view::npos) {
    const std::string_view hex = rest.substr(hash + 1);
    if (hex.size() != 6 && hex.size() != 8) return fail();
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
      int value = 0;
      for (size_t j = 0; j < 2; ++j) {
        const char c = hex[i * 2 + j];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return fail();
        value = value * 16 + d;
      }
      // Two digits make one channel: "2E" is 2 * 16 + 14 = 46, about 0.18. Six digits leave alpha
      // at 1.
      channels[i] = static_cast<float>(value) / 255.0f;
    }
    out.tint = {channels[0], channels[1], channels[2], channels[3]};
  }
  return out;
}

}  // namespace engine
