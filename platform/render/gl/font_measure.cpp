#include "platform/render/gl/font_measure.h"

#include <algorithm>
#include <memory>

#include "platform/render/gl/font_face.h"
#include "platform/render/utf8.h"

namespace engine::gl {

std::function<float(std::string_view, float)> open_font_measure(const std::string& font_path,
                                                                int pixels, std::string& error) {
  const std::string path = font_path.empty() ? find_font_file("DejaVu Sans:bold") : font_path;
  if (path.empty()) {
    error = "fontconfig finds no font (install fonts-dejavu-core)";
    return {};
  }
  std::shared_ptr<FontFace> font = open_font_face(path, pixels, error);
  if (!font) return {};
  // The same pen walk as the glyph atlas: advances and kerning over the capitals' height.
  GlyphMetrics capital;
  const float cap = font->metrics('H', capital) && capital.max_y > 0
                        ? static_cast<float>(capital.max_y)
                        : static_cast<float>(font->ascent()) * 0.75f;
  // The decoded text's room is kept from call to call: a climbing count is measured every frame.
  auto text_room = std::make_shared<std::u32string>();
  return [font, cap, text_room](std::string_view utf8, float height) {
    std::u32string& text = *text_room;
    decode_utf8_into(utf8, text);
    float widest = 0.0f, line = 0.0f;
    char32_t last = 0;
    for (char32_t c : text) {
      if (c == U'\n') {
        widest = std::max(widest, line);
        line = 0.0f;
        last = 0;
        continue;
      }
      GlyphMetrics m;
      if (font->metrics(c, m)) line += static_cast<float>(m.advance);
      if (last) line += static_cast<float>(font->kerning(last, c));
      last = c;
    }
    return std::max(widest, line) / cap * height;
  };
}

}  // namespace engine::gl
