#pragma once
// A TrueType font at one pixel size, as the glyph atlas needs it: metrics and a coverage
// bitmap per character. The desktop reads it with SDL_ttf, the browser build with stb_truetype.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::gl {

/// One character's ink. Pixels in pixels; y grows upwards from the baseline.
struct GlyphMetrics {
  int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  int advance = 0;
};

/// Coverage 0..255, rows from the top. Column 0 is `left` pixels right of the pen, row 0 is
/// `top` pixels above the baseline.
struct GlyphBitmap {
  int width = 0, height = 0;
  int left = 0, top = 0;
  std::vector<std::uint8_t> coverage;
};

class FontFace {
 public:
  virtual ~FontFace() = default;
  virtual int ascent() const = 0;
  virtual int line_skip() const = 0;
  virtual bool has_glyph(char32_t c) const = 0;
  /// False when the font cannot measure the character.
  virtual bool metrics(char32_t c, GlyphMetrics& out) const = 0;
  virtual int kerning(char32_t left, char32_t right) const = 0;
  /// False when nothing could be drawn (the atlas then keeps only the advance).
  virtual bool render(char32_t c, GlyphBitmap& out) const = 0;
};

/// Opens the font file at `pixels` size; nullptr with `error` set when it cannot.
std::unique_ptr<FontFace> open_font_face(const std::string& path, int pixels, std::string& error);

/// The font file the system picks for `pattern` ("DejaVu Sans:bold"); empty if none.
std::string find_font_file(const std::string& pattern);

}  // namespace engine::gl
