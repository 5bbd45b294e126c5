/*
 * Saves a drawn glyph atlas to one file and reads it back, refusing a file that does not fit. The
 * writer serialises the body first, then puts magic, format, body length and checksum in front of
 * it. The reader checks those header fields before it parses the body, and compares the key last.
 * parse_body must read the fields in exactly the order and widths in which write_glyph_cache puts
 * them, so the two change together, along with kFormat.
 */
#include "platform/render/gl/glyph_cache.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <type_traits>

namespace engine::gl {
namespace {

constexpr char kMagic[8] = {'Q', 'F', 'G', 'L', 'Y', 'P', 'H', 'S'};
// Raise when the file layout changes.
constexpr std::uint32_t kFormat = 1;
// Raise when the atlas draws letters differently (cropping, outline, padding): old files then
// hold pictures this build would not draw.
constexpr int kDrawing = 1;
// 8 + 4 + 8 + 8 = 28 bytes, summed from the written fields because a struct's sizeof could include
// padding.
constexpr std::size_t kHeader = sizeof(kMagic) + 4 + 8 + 8;  // magic, format, body bytes, checksum
constexpr std::size_t kMostBytes = 64u << 20;

// Each byte is mixed in by xor and multiply, with unsigned overflow wrapping modulo 2^64, so order
// matters as well as content. Writer and reader share it: changing a constant makes existing files
// fail the checksum.
std::uint64_t fnv1a(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

class Writer {
 public:
  template <class T>
  void put(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    // Copies the value in the machine's own byte order and width, so callers cast sizes and flags
    // to fixed-width types first.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof(T));
  }
  void put_bytes(const std::uint8_t* p, std::size_t n) { bytes.insert(bytes.end(), p, p + n); }
  std::vector<std::uint8_t> bytes;
};

class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}
  template <class T>
  bool get(T& v) {
    if (static_cast<std::size_t>(end_ - p_) < sizeof(T)) return false;
    // memcpy because values follow one another unpadded: after the one-byte drawn flag the next
    // float may be misaligned.
    std::memcpy(&v, p_, sizeof(T));
    p_ += sizeof(T);
    return true;
  }
  bool get_bytes(std::size_t n, const std::uint8_t*& out) {
    if (static_cast<std::size_t>(end_ - p_) < n) return false;
    // Points into the caller's buffer without copying, so it is valid only while that buffer
    // lives.
    out = p_;
    p_ += n;
    return true;
  }
  bool at_end() const { return p_ == end_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Fills d as it goes, so a false return can leave it half filled; the caller passes a scratch
// object. The comma in each failing return sets why and then yields false.
bool parse_body(Reader& r, GlyphCacheData& d, std::string& why) {
  std::uint32_t key_bytes = 0, glyphs = 0, pixel_bytes = 0;
  const std::uint8_t* key = nullptr;
  if (!r.get(key_bytes) || key_bytes > 4096 || !r.get_bytes(key_bytes, key))
    return why = "damaged: no readable key", false;
  d.key.assign(reinterpret_cast<const char*>(key), key_bytes);
  if (!r.get(d.size) || !r.get(d.ascent) || !r.get(d.cap) || !r.get(d.line_skip) ||
      !r.get(d.shelf_x) || !r.get(d.shelf_y) || !r.get(d.shelf_h) || !r.get(glyphs))
    return why = "damaged: the header is cut short", false;
  // Written as !(x > 0) so that NaN is refused too. The lower bound on size keeps the row length
  // below from being zero, and the glyph limit bounds the resize.
  if (d.size < 16 || d.size > 8192 || d.shelf_x < 0 || d.shelf_y < 0 || d.shelf_h < 0 ||
      d.shelf_x > d.size || d.shelf_y + d.shelf_h > d.size || !(d.cap > 0.0f) ||
      !(d.line_skip > 0.0f) || glyphs > 65536)
    return why = "damaged: sizes out of range", false;
  d.glyphs.resize(glyphs);
  for (CachedGlyph& g : d.glyphs) {
    std::uint32_t code = 0;
    std::uint8_t drawn = 0;
    if (!r.get(code) || !r.get(drawn) || !r.get(g.advance) || !r.get(g.left) || !r.get(g.top) ||
        !r.get(g.width) || !r.get(g.height) || !r.get(g.uv0.x) || !r.get(g.uv0.y) ||
        !r.get(g.uv1.x) || !r.get(g.uv1.y))
      return why = "damaged: the glyph table is cut short", false;
    g.code = static_cast<char32_t>(code);
    g.drawn = drawn != 0;
    if (g.width < 0 || g.height < 0 || g.width > d.size || g.height > d.size)
      return why = "damaged: a glyph larger than the atlas", false;
    for (float uv : {g.uv0.x, g.uv0.y, g.uv1.x, g.uv1.y})
      if (!(uv >= 0.0f && uv <= 1.0f)) return why = "damaged: a glyph outside the atlas", false;
  }
  const std::uint8_t* pixels = nullptr;
  const std::size_t row = static_cast<std::size_t>(d.size) * 2;
  // The picture must be whole rows, at most size of them, and end the body. With size 1024 a row
  // is 2048 bytes, so 614400 bytes are 300 rows; zero rows pass as well.
  if (!r.get(pixel_bytes) || pixel_bytes % row != 0 ||
      pixel_bytes / row > static_cast<std::size_t>(d.size) || !r.get_bytes(pixel_bytes, pixels) ||
      !r.at_end())
    return why = "damaged: the picture is not the size the header says", false;
  d.pixels.assign(pixels, pixels + pixel_bytes);
  return true;
}

}  // namespace

std::string glyph_cache_key(const std::string& font_path, int pixels, int outline, int size) {
  namespace fs = std::filesystem;
  // The error_code overloads report failure without throwing; either failure gives an empty key.
  std::error_code ec;
  const auto bytes = fs::file_size(font_path, ec);
  if (ec) return {};
  const auto changed = fs::last_write_time(font_path, ec);
  if (ec) return {};
  return font_path + "|bytes " + std::to_string(bytes) + "|changed " +
         std::to_string(static_cast<long long>(changed.time_since_epoch().count())) + "|px " +
         std::to_string(pixels) + "|outline " + std::to_string(outline) + "|atlas " +
         std::to_string(size) + "|drawing " + std::to_string(kDrawing);
}

// out is assigned only once every check has passed, so on false it keeps what it had.
bool read_glyph_cache(const std::string& path, const std::string& key, GlyphCacheData& out,
                      std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return why = "missing", false;
  std::vector<std::uint8_t> bytes;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  // tellg gives -1 on failure, so the sign is tested before the cast; the limit stops an oversized
  // file before memory is taken for it.
  if (length < 0 || static_cast<std::size_t>(length) > kMostBytes)
    return why = "damaged: not a glyph cache (too large)", false;
  in.seekg(0);
  bytes.resize(static_cast<std::size_t>(length));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), length))
    return why = "damaged: cannot be read", false;

  if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
    return why = "damaged: not a glyph cache", false;
  Reader header(bytes.data() + sizeof(kMagic), kHeader - sizeof(kMagic));
  std::uint32_t format = 0;
  std::uint64_t body_bytes = 0, checksum = 0;
  // These three reads cannot run short: the size check above guarantees a full header.
  header.get(format);
  header.get(body_bytes);
  header.get(checksum);
  // Tested before length and checksum so that another layout is reported as stale, not damaged.
  if (format != kFormat)
    return why = "stale: written in layout " + std::to_string(format) + ", this build reads " +
                 std::to_string(kFormat),
           false;
  if (body_bytes != bytes.size() - kHeader) return why = "damaged: cut short", false;
  const std::uint8_t* body = bytes.data() + kHeader;
  if (fnv1a(body, body_bytes) != checksum)
    return why = "damaged: the checksum does not match", false;
  GlyphCacheData data;
  Reader r(body, body_bytes);
  if (!parse_body(r, data, why)) return false;
  if (data.key != key) return why = "stale: made from " + data.key + ", now " + key, false;
  out = std::move(data);
  return true;
}

bool write_glyph_cache(const std::string& path, const GlyphCacheData& d, std::string& error) {
  Writer body;
  body.put(static_cast<std::uint32_t>(d.key.size()));
  body.put_bytes(reinterpret_cast<const std::uint8_t*>(d.key.data()), d.key.size());
  body.put(d.size);
  body.put(d.ascent);
  body.put(d.cap);
  body.put(d.line_skip);
  body.put(d.shelf_x);
  body.put(d.shelf_y);
  body.put(d.shelf_h);
  body.put(static_cast<std::uint32_t>(d.glyphs.size()));
  for (const CachedGlyph& g : d.glyphs) {
    body.put(static_cast<std::uint32_t>(g.code));
    body.put(static_cast<std::uint8_t>(g.drawn ? 1 : 0));
    body.put(g.advance);
    body.put(g.left);
    body.put(g.top);
    body.put(g.width);
    body.put(g.height);
    body.put(g.uv0.x);
    body.put(g.uv0.y);
    body.put(g.uv1.x);
    body.put(g.uv1.y);
  }
  body.put(static_cast<std::uint32_t>(d.pixels.size()));
  body.put_bytes(d.pixels.data(), d.pixels.size());

  Writer file;
  file.put_bytes(reinterpret_cast<const std::uint8_t*>(kMagic), sizeof(kMagic));
  file.put(kFormat);
  file.put(static_cast<std::uint64_t>(body.bytes.size()));
  file.put(fnv1a(body.bytes.data(), body.bytes.size()));
  file.put_bytes(body.bytes.data(), body.bytes.size());

  // Written aside and renamed, so that a reader never sees half a file.
  const std::string aside = path + ".new";
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()),
              static_cast<std::streamsize>(file.bytes.size()));
    // Pushes buffered bytes out so that a write error shows in the stream state; a failed open
    // lands in the same test. The end of the block then closes the file before the rename.
    out.flush();
    if (!out) {
      error = "cannot write " + aside;
      std::error_code ec;
      std::filesystem::remove(aside, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(aside, path, ec);
  if (ec) {
    error = "cannot replace " + path + ": " + ec.message();
    // The message is built before this call, which overwrites ec.
    std::filesystem::remove(aside, ec);
    return false;
  }
  return true;
}

}  // namespace engine::gl
