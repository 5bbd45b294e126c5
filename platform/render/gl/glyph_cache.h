#pragma once
// The glyph atlas kept on disk between runs, so that a start does not rasterise the same letters
// again (drawing each letter and growing its outline is most of what the renderer's set-up costs
// on a slow CPU). The file names what it was made from; anything else, or a damaged file, is
// refused with a reason and the atlas is drawn afresh and written again.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine::gl {

/// One character of the atlas. Pixels; the cell is measured from the pen on the baseline, y up.
struct CachedGlyph {
  char32_t code = 0;
  bool drawn = false;  // has a cell (a space has none but still advances)
  float advance = 0;
  int left = 0, top = 0, width = 0, height = 0;
  glm::vec2 uv0{0.0f}, uv1{0.0f};
};

/// Everything the atlas holds after drawing its first characters.
struct GlyphCacheData {
  std::string key;  // what the atlas was made from (glyph_cache_key)
  int size = 0;     // the texture's side, pixels
  int ascent = 0;
  float cap = 1.0f, line_skip = 1.0f;  // pixels
  int shelf_x = 0, shelf_y = 0, shelf_h = 0;
  std::vector<CachedGlyph> glyphs;
  /// RG pixels of the rows in use (from the top, `size` wide); the rows below are empty.
  std::vector<std::uint8_t> pixels;
};

/// What an atlas drawn now from this font would depend on: the file (path, size, time of last
/// change), the pixel size, the outline, the texture size and the way letters are drawn. Empty
/// when the font file cannot be looked at.
std::string glyph_cache_key(const std::string& font_path, int pixels, int outline, int size);

/// Reads the cache at `path` made with `key`. False with `why` set when the file is missing
/// ("missing"), made from something else ("stale: ...") or damaged ("damaged: ...").
bool read_glyph_cache(const std::string& path, const std::string& key, GlyphCacheData& out,
                      std::string& why);
/// Replaces the cache at `path` as a whole (written aside, then renamed over the old one).
bool write_glyph_cache(const std::string& path, const GlyphCacheData& data, std::string& error);

}  // namespace engine::gl
