// giflib behind GifDecoder. The file is read record by record (not with DGifSlurp) so that each
// frame's size is checked against the caps before its pixels are allocated: a small file that
// declares a huge picture or thousands of frames is refused without costing the memory.
#include "platform/gif/giflib_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// Where giflib's reads have got to. pos never passes bytes.size(), so the subtraction in
// read_bytes cannot wrap.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};

// Gives what is left when fewer than `wanted` bytes remain; the short count is how giflib learns
// that the data ran out.
int read_bytes(GifFileType* gif, GifByteType* out, int wanted) {
  Reader& r = *static_cast<Reader*>(gif->UserData);
  const std::size_t n =
      std::min(static_cast<std::size_t>(std::max(wanted, 0)), r.bytes.size() - r.pos);
  std::memcpy(out, r.bytes.data() + r.pos, n);
  r.pos += n;
  return static_cast<int>(n);
}

struct Closer {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

std::string gif_error(const GifFileType* gif, const char* what) {
  const char* text = GifErrorString(gif->Error);
  return std::string(what) + (text ? std::string(": ") + text : std::string());
}

class GiflibDecoder final : public GifDecoder {
 public:
  bool decode(std::span<const std::uint8_t> bytes, const GifLimits& limits, GifImage& out,
              std::string& error) override {
    // Emptied first and filled only on success, so each refusal below leaves it empty.
    out = {};
    if (!looks_like_gif(bytes)) return error = "not a GIF file", false;
    Reader reader{bytes};
    int open_error = 0;
    // DGifOpen already reads the header through reader, which is declared first so that it
    // outlives gif.
    std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&reader, read_bytes, &open_error));
    if (!gif) {
      const char* text = GifErrorString(open_error);
      error = std::string("cannot open the GIF") + (text ? std::string(": ") + text : "");
      return false;
    }
    const int w = gif->SWidth, h = gif->SHeight;
    if (w <= 0 || h <= 0 || w > limits.max_width || h > limits.max_height) {
      error = "picture of " + std::to_string(w) + "x" + std::to_string(h) +
              " is outside the allowed 1.." + std::to_string(limits.max_width) + "x" +
              std::to_string(limits.max_height);
      return false;
    }
    GifImage image;
    image.size = {w, h};
    // One canvas serves the whole file, starting transparent; each frame draws over what the last
    // one left.
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(w) * h * 4, 0);
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (;;) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
        return error = gif_error(gif.get(), "the GIF is cut short"), false;
      if (type == TERMINATE_RECORD_TYPE) break;
      if (type == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR)
          return error = gif_error(gif.get(), "the GIF is cut short"), false;
        if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
          DGifExtensionToGCB(ext[0], ext + 1, &gcb);
        // The remaining sub-blocks must be read through, or the next record type would be taken
        // from the middle of this extension.
        while (ext) {
          if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR)
            return error = gif_error(gif.get(), "the GIF is cut short"), false;
        }
        continue;
      }
      if (type != IMAGE_DESC_RECORD_TYPE) continue;
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return error = gif_error(gif.get(), "the GIF is cut short"), false;
      const GifImageDesc desc = gif->Image;
      // Counts this frame too, and makes the product below 64-bit. With the default limits a
      // 1024x1024 picture may have 16 frames (16777216 pixels); the 17th is refused before its
      // pixels are allocated.
      const std::int64_t frames = static_cast<std::int64_t>(image.frames.size()) + 1;
      if (frames > limits.max_frames || frames * w * h > limits.max_total_pixels) {
        error = "more than " + std::to_string(limits.max_frames) + " frames or " +
                std::to_string(limits.max_total_pixels) + " pixels in all (a GIF bomb?)";
        return false;
      }
      // Keeps the canvas writes below in range. Comparing Left with w - Width avoids a sum that
      // could overflow.
      if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0 || desc.Width > w ||
          desc.Height > h || desc.Left > w - desc.Width || desc.Top > h - desc.Height) {
        error = "frame " + std::to_string(frames) + " lies outside the picture";
        return false;
      }
      std::vector<GifPixelType> indices(static_cast<std::size_t>(desc.Width) * desc.Height);
      if (!read_rows(gif.get(), desc, indices))
        return error = gif_error(gif.get(), "the GIF is cut short"), false;
      // The frame's own colour table wins over the file's shared one.
      const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
      if (!colors) return error = "frame " + std::to_string(frames) + " has no colours", false;

      std::vector<std::uint8_t> before;
      // Taken before drawing, as this frame must be undone once it is stored.
      if (gcb.DisposalMode == DISPOSE_PREVIOUS) before = canvas;
      for (int y = 0; y < desc.Height; ++y)
        for (int x = 0; x < desc.Width; ++x) {
          const int index = indices[static_cast<std::size_t>(y) * desc.Width + x];
          // A skipped pixel keeps what earlier frames left there. Without transparency
          // TransparentColor is -1, which no index equals.
          if (index == gcb.TransparentColor || index >= colors->ColorCount) continue;
          const GifColorType c = colors->Colors[index];
          // Four bytes a pixel: in a picture 10 wide, x 1, y 0 of a frame at Left 2, Top 3 is
          // pixel 33, byte 132.
          std::uint8_t* p =
              &canvas[(static_cast<std::size_t>(desc.Top + y) * w + desc.Left + x) * 4];
          p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
        }
      // Stored before the disposal, which only shapes what the next frame is drawn on. A DelayTime
      // of 7 becomes 0.07 s.
      image.frames.push_back({canvas, static_cast<float>(gcb.DelayTime) / 100.0f});
      if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
        for (int y = 0; y < desc.Height; ++y)
          std::fill_n(&canvas[(static_cast<std::size_t>(desc.Top + y) * w + desc.Left) * 4],
                      static_cast<std::size_t>(desc.Width) * 4, std::uint8_t{0});
      } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
        canvas = std::move(before);
      }
      // A control block holds for one image; without the reset the next frame could inherit this
      // one's delay, transparency and disposal.
      gcb = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
    if (image.frames.empty()) return error = "the GIF holds no frame", false;
    out = std::move(image);
    return true;
  }

 private:
  static bool read_rows(GifFileType* gif, const GifImageDesc& desc,
                        std::vector<GifPixelType>& indices) {
    // giflib hands rows out in file order; y only picks where the row lands in indices.
    auto row = [&](int y) {
      return DGifGetLine(gif, &indices[static_cast<std::size_t>(y) * desc.Width], desc.Width) !=
             GIF_ERROR;
    };
    if (!desc.Interlace) {
      for (int y = 0; y < desc.Height; ++y)
        if (!row(y)) return false;
      return true;
    }
    // Interlaced rows come in four passes: for a height of 10 they are 0 8, then 4, then 2 6, then
    // 1 3 5 7 9.
    constexpr int kStart[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < desc.Height; y += kStep[pass])
        if (!row(y)) return false;
    return true;
  }
};

}  // namespace

std::unique_ptr<GifDecoder> make_giflib_decoder() { return std::make_unique<GiflibDecoder>(); }

}  // namespace engine
