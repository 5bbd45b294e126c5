// The browser build's fonts: stb_truetype reads DejaVu Sans Bold, which the package carries
// (there is no fontconfig on a web page).
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/render/gl/font_face.h"

namespace engine::gl {
namespace {

class StbFontFace : public FontFace {
 public:
  explicit StbFontFace(std::string bytes) : bytes_(std::move(bytes)) {}
  bool init(int pixels) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes_.data());
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&font_, data, offset)) return false;
    // The size means what SDL_ttf means by it: the em square in pixels, not ascent-to-descent.
    scale_ = stbtt_ScaleForMappingEmToPixels(&font_, static_cast<float>(pixels));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font_, &ascent, &descent, &gap);
    ascent_ = static_cast<int>(std::ceil(static_cast<float>(ascent) * scale_));
    const int descent_px = static_cast<int>(std::ceil(static_cast<float>(-descent) * scale_));
    line_skip_ = static_cast<int>(std::lround(static_cast<float>(ascent - descent + gap) * scale_));
    if (line_skip_ <= 0) line_skip_ = ascent_ + descent_px;
    return true;
  }

  int ascent() const override { return ascent_; }
  int line_skip() const override { return line_skip_; }
  bool has_glyph(char32_t c) const override {
    return stbtt_FindGlyphIndex(&font_, static_cast<int>(c)) != 0;
  }
  bool metrics(char32_t c, GlyphMetrics& m) const override {
    const int glyph = stbtt_FindGlyphIndex(&font_, static_cast<int>(c));
    if (glyph == 0 && c != 0) return false;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font_, glyph, &advance, &bearing);
    m.advance = static_cast<int>(std::lround(static_cast<float>(advance) * scale_));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&font_, glyph, scale_, scale_, &x0, &y0, &x1, &y1);
    // stb's boxes run y down from the baseline; the atlas wants y up.
    m.min_x = x0;
    m.max_x = x1;
    m.min_y = -y1;
    m.max_y = -y0;
    return true;
  }
  int kerning(char32_t left, char32_t right) const override {
    return static_cast<int>(
        std::lround(static_cast<float>(stbtt_GetCodepointKernAdvance(&font_, static_cast<int>(left),
                                                                     static_cast<int>(right))) *
                    scale_));
  }
  bool render(char32_t c, GlyphBitmap& out) const override {
    const int glyph = stbtt_FindGlyphIndex(&font_, static_cast<int>(c));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&font_, glyph, scale_, scale_, &x0, &y0, &x1, &y1);
    out.width = std::max(0, x1 - x0);
    out.height = std::max(0, y1 - y0);
    out.left = x0;
    out.top = -y0;
    out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height),
                        0);
    if (out.width > 0 && out.height > 0)
      stbtt_MakeGlyphBitmap(&font_, out.coverage.data(), out.width, out.height, out.width, scale_,
                            scale_, glyph);
    return true;
  }

 private:
  std::string bytes_;  // stb_truetype reads the font in place: it lives as long as the face
  stbtt_fontinfo font_{};
  float scale_ = 1.0f;
  int ascent_ = 0, line_skip_ = 0;
};

}  // namespace

std::unique_ptr<FontFace> open_font_face(const std::string& path, int pixels, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "no such file";
    return nullptr;
  }
  auto face = std::make_unique<StbFontFace>(
      std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  if (!face->init(pixels)) {
    error = "not a TrueType font";
    return nullptr;
  }
  return face;
}

std::string find_font_file(const std::string& /*pattern*/) {
  // The one font the package carries (see cmake/web.cmake).
  const std::string packaged = "/fonts/DejaVuSans-Bold.ttf";
  return std::ifstream(packaged).good() ? packaged : std::string();
}

}  // namespace engine::gl
