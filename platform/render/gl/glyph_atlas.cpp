/*
 * Turns text into quads over one square, two-channel texture: red holds a letter's coverage, green
 * the same letter grown by a soft disc for its outline. open() comes first; it loads the font,
 * creates the texture and fills in common characters, from a cache file when one fits. measure()
 * and layout() then reach characters through glyph(), which rasterises each new one into pixels_
 * and remembers it. That touches memory only and sets dirty_, so upload() must run between layout
 * and drawing. The GL context must be current for open(), upload() and the destruction of an
 * opened atlas.
 */
#include "platform/render/gl/glyph_atlas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/gl/gl_mipmaps.h"
#include "platform/render/gl/glyph_cache.h"

namespace engine::gl {

GlyphAtlas::~GlyphAtlas() {
  if (texture_) glDeleteTextures(1, &texture_);
}

// Fails only when the font cannot be opened; a cache that cannot be read or written merely costs
// the drawing of the letters.
bool GlyphAtlas::open(const std::string& font_path, int pixels, const std::string& cache_path) {
  std::string error;
  font_ = open_font_face(font_path, std::clamp(pixels, 8, 160), error);
  if (!font_) {
    log_error("render: cannot open the font " + font_path + ": " + error);
    return false;
  }
  // A twelfth of the requested size, but at least 2 pixels: 48 gives 4, and 16 gives 2.
  outline_ = std::max(2, pixels / 12);
  // The soft-rimmed disc the outline grows by; taps of weight 0 add nothing and are left out.
  taps_.clear();
  const float rf = static_cast<float>(outline_);
  for (int dy = -outline_; dy <= outline_; ++dy)
    for (int dx = -outline_; dx <= outline_; ++dx) {
      // Full weight up to half a pixel inside the radius, fading to nothing half a pixel outside
      // it. With outline_ 4, a tap at distance 3 weighs 1, at 4 it weighs 0.5 and at 5 it weighs
      // 0.
      const float weight =
          std::clamp(rf + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0.0f, 1.0f);
      if (weight > 0.0f) taps_.push_back({dx, dy, weight});
    }
  // The heaviest taps first (the centre among them), so that a pixel by solid ink is done at
  // once; the maximum does not depend on the order.
  std::stable_sort(taps_.begin(), taps_.end(),
                   [](const Tap& a, const Tap& b) { return a.weight > b.weight; });
  ascent_ = font_->ascent();
  line_skip_ = static_cast<float>(font_->line_skip());
  GlyphMetrics capital;
  // The height of a capital is the unit of measure() and layout(), which divide by it; the
  // fallback comes from the ascent when 'H' gives no usable height.
  cap_ = font_->metrics('H', capital) && capital.max_y > 0 ? static_cast<float>(capital.max_y)
                                                           : static_cast<float>(ascent_) * 0.75f;

  pixels_.assign(static_cast<std::size_t>(size_ * size_ * 2), 0);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Every level is made here and filled by upload(), with mipmaps made on the CPU (gl_mipmaps.h).
  for (int side = size_, level = 0; side >= 1; side /= 2, ++level)
    glTexImage2D(GL_TEXTURE_2D, level, GL_RG8, side, side, 0, GL_RG, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The digits, signs and letters every label uses, so that the first frames do not stall.
  const std::string key =
      cache_path.empty() ? std::string() : glyph_cache_key(font_path, pixels, outline_, size_);
  // No cache path means an empty key, which skips both reading and writing. A failed take_cache
  // leaves the atlas untouched, so drawing starts from an empty one.
  if (key.empty() || !take_cache(cache_path, key)) {
    for (char32_t c = 32; c < 127; ++c) glyph(c);
    for (char32_t c : std::u32string(U"\u00F7\u00D7")) glyph(c);
    // Written as soon as the starting set is drawn, so characters met later are not in the file.
    if (!key.empty()) keep_cache(cache_path, key);
  }
  upload();
  log_info("render: font " + font_path);
  return true;
}

// Draws one character into the next free cell of pixels_. The early returns after the metrics keep
// the advance, so a blank or unplaced character still moves the pen. glyph() stores whatever comes
// back, so a failure is not tried again.
GlyphAtlas::Glyph GlyphAtlas::rasterise(char32_t c) {
  Glyph g;
  GlyphMetrics m;
  if (!font_->metrics(c, m)) return g;
  g.advance = static_cast<float>(m.advance);
  GlyphBitmap bitmap;
  if (!font_->render(c, bitmap)) return g;

  // Crop to the ink.
  auto alpha = [&](int x, int y) {
    return bitmap.coverage[static_cast<std::size_t>(y * bitmap.width + x)];
  };
  int x0 = bitmap.width, y0 = bitmap.height, x1 = -1, y1 = -1;
  for (int y = 0; y < bitmap.height; ++y)
    for (int x = 0; x < bitmap.width; ++x)
      if (alpha(x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return g;  // blank (a space)
  // The outline reaches outline_ pixels beyond the ink; the 2 more stay empty, so filtering at the
  // cell's edge does not pick up a neighbour. Ink of 20 by 30 with outline_ 4 has pad 6 and takes
  // a cell of 32 by 42.
  const int pad = outline_ + 2;
  const int w = x1 - x0 + 1 + 2 * pad, h = y1 - y0 + 1 + 2 * pad;
  // Cells fill a shelf from left to right; one that does not fit opens a new shelf below the
  // tallest cell of the last.
  if (shelf_x_ + w > size_) {
    shelf_x_ = 0;
    shelf_y_ += shelf_h_;
    shelf_h_ = 0;
  }
  if (w > size_ || shelf_y_ + h > size_) {
    if (!full_logged_)
      log_warning("render: the glyph atlas is full; further new characters are not drawn");
    full_logged_ = true;
    return g;
  }
  const int ox = shelf_x_, oy = shelf_y_;
  shelf_x_ += w;
  shelf_h_ = std::max(shelf_h_, h);

  std::vector<std::uint8_t> fill(static_cast<std::size_t>(w * h), 0);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) fill[(y - y0 + pad) * w + (x - x0 + pad)] = alpha(x, y);
  // Where the square around a pixel holds no ink, the disc inside it holds none either: found
  // with a max over rows, then over columns, so that only pixels near the letter test every tap.
  const int r = outline_;
  // With r = 4 the two passes read at most 18 values a pixel, against 81 for the whole square.
  std::vector<std::uint8_t> across(fill.size(), 0), near(fill.size(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t most = 0;
      for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx)
        most = std::max(most, fill[y * w + xx]);
      across[y * w + x] = most;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t most = 0;
      for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
        most = std::max(most, across[yy * w + x]);
      near[y * w + x] = most;
    }
  // The outline: the letter grown by a disc, with a soft rim so that it does not alias.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float best = 0.0f;
      if (near[y * w + x]) {
        for (const Tap& t : taps_) {
          const int yy = y + t.dy, xx = x + t.dx;
          if (yy < 0 || yy >= h || xx < 0 || xx >= w) continue;
          // Solid ink at distance 4 with outline_ 4 gives 255 * 0.5, stored as 127. Nothing can
          // exceed 255, so the search stops there.
          best = std::max(best, static_cast<float>(fill[yy * w + xx]) * t.weight);
          if (best >= 255.0f) break;
        }
      }
      std::uint8_t* px = &pixels_[static_cast<std::size_t>(((oy + y) * size_ + ox + x) * 2)];
      px[0] = fill[y * w + x];
      px[1] = static_cast<std::uint8_t>(best);
    }
  }
  dirty_ = true;

  g.drawn = true;
  g.width = w;
  g.height = h;
  // Both bearings move outwards by the padding, so that the quad covers the whole cell. top counts
  // upwards from the baseline while rows count downwards: a bitmap top of 30 with y0 2 and pad 6
  // gives 34.
  g.left = bitmap.left + x0 - pad;
  g.top = bitmap.top - y0 + pad;
  const float inv = 1.0f / static_cast<float>(size_);
  g.uv0 = glm::vec2(static_cast<float>(ox), static_cast<float>(oy)) * inv;
  g.uv1 = glm::vec2(static_cast<float>(ox + w), static_cast<float>(oy + h)) * inv;
  return g;
}

// Every check comes before the first write to the atlas, so a false return leaves nothing half
// loaded.
bool GlyphAtlas::take_cache(const std::string& path, const std::string& key) {
  GlyphCacheData cache;
  std::string why;
  if (!read_glyph_cache(path, key, cache, why)) {
    if (why == "missing")
      log_debug("render: no glyph cache at " + path + " yet; drawing the letters");
    else
      log_warning("render: the glyph cache " + path + " is " + why + "; drawing the letters again");
    return false;
  }
  if (cache.size != size_ ||
      cache.pixels.size() > pixels_.size()) {  // the key names the size; this guards the copy
    log_warning("render: the glyph cache " + path +
                " is for another atlas; drawing the letters again");
    return false;
  }
  // The file may hold only the upper rows; those below keep the zeros open() put there.
  std::copy(cache.pixels.begin(), cache.pixels.end(), pixels_.begin());
  for (const CachedGlyph& c : cache.glyphs) {
    Glyph g;
    g.drawn = c.drawn;
    g.advance = c.advance;
    g.left = c.left;
    g.top = c.top;
    g.width = c.width;
    g.height = c.height;
    g.uv0 = c.uv0;
    g.uv1 = c.uv1;
    glyphs_[c.code] = g;
  }
  // Without the shelf position, the next new character would be drawn over the cached ones.
  shelf_x_ = cache.shelf_x;
  shelf_y_ = cache.shelf_y;
  shelf_h_ = cache.shelf_h;
  dirty_ = true;
  log_debug("render: glyph atlas read from " + path);
  return true;
}

void GlyphAtlas::keep_cache(const std::string& path, const std::string& key) const {
  GlyphCacheData cache;
  cache.key = key;
  cache.size = size_;
  cache.ascent = ascent_;
  cache.cap = cap_;
  cache.line_skip = line_skip_;
  cache.shelf_x = shelf_x_;
  cache.shelf_y = shelf_y_;
  cache.shelf_h = shelf_h_;
  for (const auto& [code, g] : glyphs_)
    cache.glyphs.push_back(
        {code, g.drawn, g.advance, g.left, g.top, g.width, g.height, g.uv0, g.uv1});
  // Only rows down to the bottom of the current shelf are kept: shelf_y_ 120 with shelf_h_ 42
  // saves 162 rows.
  const std::size_t rows = static_cast<std::size_t>(std::min(size_, shelf_y_ + shelf_h_));
  cache.pixels.assign(pixels_.begin(),
                      pixels_.begin() + static_cast<std::ptrdiff_t>(rows * size_ * 2));
  std::string error;
  if (!write_glyph_cache(path, cache, error))
    log_warning("render: cannot keep the glyph atlas for the next start: " + error);
  else
    log_debug("render: glyph atlas written to " + path);
}

const GlyphAtlas::Glyph& GlyphAtlas::glyph(char32_t c) {
  if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
  if (!font_->has_glyph(c)) {
    // Characters the font lacks show as the replacement sign, or '?' as a last resort.
    const char32_t stand_in = font_->has_glyph(0xFFFD) ? 0xFFFD : U'?';
    if (c != stand_in) {
      Glyph copy = glyph(stand_in);
      return glyphs_.emplace(c, copy).first->second;
    }
  }
  return glyphs_.emplace(c, rasterise(c)).first->second;
}

// Width in font pixels of [begin, end). It must add advances and kerning just as layout() moves
// its pen, or centred and right-aligned lines would sit off their mark.
float GlyphAtlas::line_width(const std::u32string& text, std::size_t begin, std::size_t end) {
  float w = 0.0f;
  for (std::size_t i = begin; i < end; ++i) {
    w += glyph(text[i]).advance;
    if (i > begin) w += static_cast<float>(font_->kerning(text[i - 1], text[i]));
  }
  return w;
}

float GlyphAtlas::measure(const std::u32string& text) {
  if (!font_) return 0.0f;
  float widest = 0.0f;
  std::size_t begin = 0;
  // The <= lets empty text and a trailing newline count as an empty line; begin = end + 1 then
  // passes size() and ends the loop.
  while (begin <= text.size()) {
    std::size_t end = text.find(U'\n', begin);
    if (end == std::u32string::npos) end = text.size();
    widest = std::max(widest, line_width(text, begin, end));
    begin = end + 1;
  }
  return widest / cap_;
}

// Appends to out without clearing it, in units of capital height with y upwards.
void GlyphAtlas::layout(const std::u32string& text, TextAlign align, std::vector<GlyphQuad>& out) {
  if (!font_) return;
  const float inv = 1.0f / cap_;
  // The block of lines is centred on y = 0 through the middle of the capitals.
  int lines = 1;
  for (char32_t c : text) lines += c == U'\n';
  // With cap_ 40, line_skip_ 60 and three lines, the baselines are 40, -20 and -80, which puts the
  // middles of the capitals at 60, 0 and -60.
  float baseline = (static_cast<float>(lines - 1) * line_skip_ * 0.5f) - cap_ * 0.5f;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(U'\n', begin);
    if (end == std::u32string::npos) end = text.size();
    const float w = line_width(text, begin, end);
    float pen = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? -w * 0.5f : -w;
    for (std::size_t i = begin; i < end; ++i) {
      if (i > begin) pen += static_cast<float>(font_->kerning(text[i - 1], text[i]));
      const Glyph& g = glyph(text[i]);
      if (g.drawn) {
        GlyphQuad q;
        // p0 is the lower left corner and p1 the upper right, while uv0 is the cell's first row,
        // its top; callers therefore pair p0.y with uv1.y.
        q.p0 = glm::vec2(pen + static_cast<float>(g.left),
                         baseline + static_cast<float>(g.top - g.height)) *
               inv;
        q.p1 = glm::vec2(pen + static_cast<float>(g.left + g.width),
                         baseline + static_cast<float>(g.top)) *
               inv;
        q.uv0 = g.uv0;
        q.uv1 = g.uv1;
        out.push_back(q);
      }
      pen += g.advance;
    }
    baseline -= line_skip_;
    begin = end + 1;
  }
}

// Cheap to call every frame, as it returns at once when no glyph was added. Otherwise the whole
// atlas is sent, and the texture stays bound to whichever unit is active.
void GlyphAtlas::upload() {
  if (!dirty_ || !texture_) return;
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  upload_with_mipmaps(GL_RG8, GL_RG, pixels_.data(), {size_, size_}, false);
  dirty_ = false;
}

}  // namespace engine::gl
