#include "platform/render/gl/glyph_atlas.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include "platform/core/log.h"

namespace engine::gl {

std::string find_font_file(const std::string& pattern) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::string file;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (pat) {
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pat, &result)) {
      FcChar8* path = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
  }
  FcConfigDestroy(config);
  return file;
}

GlyphAtlas::~GlyphAtlas() {
  if (texture_) glDeleteTextures(1, &texture_);
  if (font_) {
    TTF_CloseFont(font_);
    TTF_Quit();
  }
}

bool GlyphAtlas::open(const std::string& font_path, int pixels) {
  if (TTF_Init() != 0) {
    log_error(std::string("render: SDL_ttf does not start: ") + TTF_GetError());
    return false;
  }
  font_ = TTF_OpenFont(font_path.c_str(), std::clamp(pixels, 8, 160));
  if (!font_) {
    log_error("render: cannot open the font " + font_path + ": " + TTF_GetError());
    TTF_Quit();
    return false;
  }
  TTF_SetFontHinting(font_, TTF_HINTING_LIGHT);
  outline_ = std::max(2, pixels / 12);
  ascent_ = TTF_FontAscent(font_);
  line_skip_ = static_cast<float>(TTF_FontLineSkip(font_));
  int minx, maxx, miny, maxy, advance;
  cap_ = TTF_GlyphMetrics32(font_, 'H', &minx, &maxx, &miny, &maxy, &advance) == 0 && maxy > 0
             ? static_cast<float>(maxy)
             : static_cast<float>(ascent_) * 0.75f;

  pixels_.assign(static_cast<std::size_t>(size_ * size_ * 2), 0);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, size_, size_, 0, GL_RG, GL_UNSIGNED_BYTE, pixels_.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The digits, signs and letters every label uses, so that the first frames do not stall.
  for (char32_t c = 32; c < 127; ++c) glyph(c);
  for (char32_t c : std::u32string(U"\u00F7\u00D7")) glyph(c);
  upload();
  log_info("render: font " + font_path);
  return true;
}

GlyphAtlas::Glyph GlyphAtlas::rasterise(char32_t c) {
  Glyph g;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(font_, c, &minx, &maxx, &miny, &maxy, &advance) != 0) return g;
  g.advance = static_cast<float>(advance);
  SDL_Surface* raw = TTF_RenderGlyph32_Blended(font_, c, SDL_Color{255, 255, 255, 255});
  if (!raw) return g;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return g;

  // Crop to the ink; the surface's rows start at the font's ascent above the baseline.
  auto alpha = [&](int x, int y) {
    return static_cast<const std::uint8_t*>(s->pixels)[y * s->pitch + x * 4 + 3];
  };
  int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      if (alpha(x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) {  // blank (a space)
    SDL_FreeSurface(s);
    return g;
  }
  const int pad = outline_ + 2;
  const int w = x1 - x0 + 1 + 2 * pad, h = y1 - y0 + 1 + 2 * pad;
  if (shelf_x_ + w > size_) {
    shelf_x_ = 0;
    shelf_y_ += shelf_h_;
    shelf_h_ = 0;
  }
  if (w > size_ || shelf_y_ + h > size_) {
    if (!full_logged_)
      log_warning("render: the glyph atlas is full; further new characters are not drawn");
    full_logged_ = true;
    SDL_FreeSurface(s);
    return g;
  }
  const int ox = shelf_x_, oy = shelf_y_;
  shelf_x_ += w;
  shelf_h_ = std::max(shelf_h_, h);

  std::vector<std::uint8_t> fill(static_cast<std::size_t>(w * h), 0);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) fill[(y - y0 + pad) * w + (x - x0 + pad)] = alpha(x, y);
  SDL_FreeSurface(s);
  // The outline: the letter grown by a disc, with a soft rim so that it does not alias.
  const int r = outline_;
  const float rf = static_cast<float>(r);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float best = 0.0f;
      for (int dy = -r; dy <= r && best < 255.0f; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= h) continue;
        for (int dx = -r; dx <= r; ++dx) {
          const int xx = x + dx;
          if (xx < 0 || xx >= w) continue;
          const float weight =
              std::clamp(rf + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0.0f, 1.0f);
          best = std::max(best, static_cast<float>(fill[yy * w + xx]) * weight);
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
  g.left = minx - pad;
  g.top = ascent_ - y0 + pad;
  const float inv = 1.0f / static_cast<float>(size_);
  g.uv0 = glm::vec2(static_cast<float>(ox), static_cast<float>(oy)) * inv;
  g.uv1 = glm::vec2(static_cast<float>(ox + w), static_cast<float>(oy + h)) * inv;
  return g;
}

const GlyphAtlas::Glyph& GlyphAtlas::glyph(char32_t c) {
  if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
  if (!TTF_GlyphIsProvided32(font_, c)) {
    // Characters the font lacks show as the replacement sign, or '?' as a last resort.
    const char32_t stand_in = TTF_GlyphIsProvided32(font_, 0xFFFD) ? 0xFFFD : U'?';
    if (c != stand_in) {
      Glyph copy = glyph(stand_in);
      return glyphs_.emplace(c, copy).first->second;
    }
  }
  return glyphs_.emplace(c, rasterise(c)).first->second;
}

float GlyphAtlas::line_width(const std::u32string& text, std::size_t begin, std::size_t end) {
  float w = 0.0f;
  for (std::size_t i = begin; i < end; ++i) {
    w += glyph(text[i]).advance;
    if (i > begin)
      w += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font_, text[i - 1], text[i]));
  }
  return w;
}

float GlyphAtlas::measure(const std::u32string& text) {
  if (!font_) return 0.0f;
  float widest = 0.0f;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(U'\n', begin);
    if (end == std::u32string::npos) end = text.size();
    widest = std::max(widest, line_width(text, begin, end));
    begin = end + 1;
  }
  return widest / cap_;
}

void GlyphAtlas::layout(const std::u32string& text, TextAlign align, std::vector<GlyphQuad>& out) {
  if (!font_) return;
  const float inv = 1.0f / cap_;
  // The block of lines is centred on y = 0 through the middle of the capitals.
  int lines = 1;
  for (char32_t c : text) lines += c == U'\n';
  float baseline = (static_cast<float>(lines - 1) * line_skip_ * 0.5f) - cap_ * 0.5f;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(U'\n', begin);
    if (end == std::u32string::npos) end = text.size();
    const float w = line_width(text, begin, end);
    float pen = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? -w * 0.5f : -w;
    for (std::size_t i = begin; i < end; ++i) {
      if (i > begin)
        pen += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font_, text[i - 1], text[i]));
      const Glyph& g = glyph(text[i]);
      if (g.drawn) {
        GlyphQuad q;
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

void GlyphAtlas::upload() {
  if (!dirty_ || !texture_) return;
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size_, size_, GL_RG, GL_UNSIGNED_BYTE, pixels_.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  dirty_ = false;
}

}  // namespace engine::gl
