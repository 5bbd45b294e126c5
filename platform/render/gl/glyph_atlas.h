#pragma once
// Text for the GL backend: a TrueType font (DejaVu Sans Bold) drawn glyph by glyph into one texture
// as needed. Red holds the letter, green a thick outline grown from it, so that one quad draws an
// outlined label readable over any background.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/gl/font_face.h"
#include "platform/render/gl/gl_api.h"
#include "platform/render/renderer.h"

namespace engine::gl {

/// A glyph's quad in text units: the capital height is 1, the pen starts at x = 0 (or is
/// aligned), and y = 0 is the middle of the capitals of the first line.
struct GlyphQuad {
  glm::vec2 p0, p1;    // bottom-left, top-right
  glm::vec2 uv0, uv1;  // top-left, bottom-right of the atlas cell
};

class GlyphAtlas {
 public:
  GlyphAtlas() = default;
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  /// Opens the font and makes the texture (needs a current GL context). False with a log line.
  /// With a `cache_path` the first characters come from that file when it was made from the
  /// same font and size; otherwise they are drawn and the file is written for the next start.
  bool open(const std::string& font_path, int pixels, const std::string& cache_path = {});
  bool is_open() const { return font_ != nullptr; }

  /// Appends the quads of `text` (lines split at '\n'), aligned on x = 0.
  void layout(const std::u32string& text, TextAlign align, std::vector<GlyphQuad>& out);
  /// Width of the widest line in text units.
  float measure(const std::u32string& text);
  /// Sends glyphs added since the last call to the texture.
  void upload();
  GLuint texture() const { return texture_; }

 private:
  struct Glyph {
    bool drawn = false;  // has a cell in the atlas (a space has none but still advances)
    float advance = 0;   // pixels
    int left = 0, top = 0, width = 0, height = 0;  // cell from the pen on the baseline, y up
    glm::vec2 uv0{0.0f}, uv1{0.0f};
  };
  const Glyph& glyph(char32_t c);
  Glyph rasterise(char32_t c);
  bool take_cache(const std::string& path, const std::string& key);
  void keep_cache(const std::string& path, const std::string& key) const;
  // The taps of the outline's disc that add anything, with their weights, row by row.
  struct Tap {
    int dx, dy;
    float weight;
  };
  std::vector<Tap> taps_;
  float line_width(const std::u32string& text, std::size_t begin, std::size_t end);

  std::unique_ptr<FontFace> font_;
  int size_ = 1024;
  int outline_ = 5;
  float cap_ = 1.0f;        // pixels
  float line_skip_ = 1.0f;  // pixels
  int ascent_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::vector<std::uint8_t> pixels_;  // RG, size_ x size_
  int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
  bool dirty_ = false;
  bool full_logged_ = false;
  GLuint texture_ = 0;
};

}  // namespace engine::gl
