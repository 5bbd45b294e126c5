// The desktop's fonts: SDL_ttf draws the glyphs, fontconfig finds the file.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include "platform/render/gl/font_face.h"

namespace engine::gl {
namespace {

// Owns one open font and one count of SDL_ttf's initialisation, taken in open_font_face and given
// back in the destructor, so several faces can live side by side. Copying is deleted because a
// second owner would close the font twice.
class SdlTtfFace : public FontFace {
 public:
  explicit SdlTtfFace(TTF_Font* font) : font_(font) {}
  ~SdlTtfFace() override {
    // The font must be closed while the library is still running.
    TTF_CloseFont(font_);
    TTF_Quit();
  }
  SdlTtfFace(const SdlTtfFace&) = delete;
  SdlTtfFace& operator=(const SdlTtfFace&) = delete;

  int ascent() const override { return TTF_FontAscent(font_); }
  int line_skip() const override { return TTF_FontLineSkip(font_); }
  bool has_glyph(char32_t c) const override { return TTF_GlyphIsProvided32(font_, c) != 0; }
  bool metrics(char32_t c, GlyphMetrics& m) const override {
    return TTF_GlyphMetrics32(font_, c, &m.min_x, &m.max_x, &m.min_y, &m.max_y, &m.advance) == 0;
  }
  int kerning(char32_t left, char32_t right) const override {
    return TTF_GetFontKerningSizeGlyphs32(font_, left, right);
  }
  bool render(char32_t c, GlyphBitmap& out) const override {
    GlyphMetrics m;
    if (!metrics(c, m)) return false;
    // White ink, so the alpha channel alone carries the coverage.
    SDL_Surface* raw = TTF_RenderGlyph32_Blended(font_, c, SDL_Color{255, 255, 255, 255});
    if (!raw) return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return false;
    out.width = s->w;
    out.height = s->h;
    // The surface's rows start at the font's ascent; its ink starts at the glyph's min_x.
    out.top = ascent();
    out.left = m.min_x;
    out.coverage.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    int first_ink = s->w;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        // Byte 3 of each pixel is alpha, and rows are pitch bytes apart.
        const std::uint8_t a =
            static_cast<const std::uint8_t*>(s->pixels)[y * s->pitch + x * 4 + 3];
        out.coverage[static_cast<std::size_t>(y * s->w + x)] = a;
        if (a && x < first_ink) first_ink = x;
      }
    SDL_FreeSurface(s);
    // Shifts the bitmap so that its first inked column lands on min_x: with min_x 2 and the first
    // ink in column 1, left becomes 1. A bitmap without ink keeps min_x.
    if (first_ink < out.width) out.left -= first_ink;
    return true;
  }

 private:
  TTF_Font* font_;
};

}  // namespace

std::unique_ptr<FontFace> open_font_face(const std::string& path, int pixels, std::string& error) {
  if (TTF_Init() != 0) {
    error = std::string("SDL_ttf does not start: ") + TTF_GetError();
    return nullptr;
  }
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixels);
  if (!font) {
    error = TTF_GetError();
    // Balances the TTF_Init above, as no face exists to do it.
    TTF_Quit();
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  return std::make_unique<SdlTtfFace>(font);
}

// Loads a configuration of its own for each call and destroys it at the end; a failure at any step
// leaves the result empty.
std::string find_font_file(const std::string& pattern) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::string file;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (pat) {
    // FcFontMatch expects both substitutions first: they apply the configuration's rules and fill
    // in missing properties.
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pat, &result)) {
      FcChar8* path = nullptr;
      // The string belongs to match, so it is copied before match is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
  }
  FcConfigDestroy(config);
  return file;
}

}  // namespace engine::gl
