/*
 * Turns each RGBA frame into a fixed grid of brightness bytes and appends it to a file. A
 * successful open writes the header first; each add then sums linear luminance per cell, averages
 * it and writes one grid.
 */
#include "app/frame_recorder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace KestrelQuiverfall {
namespace {
// sRGB byte to linear light, once for all 256 values.
const std::array<double, 256>& linear_table() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[static_cast<std::size_t>(i)] =
          c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}
}  // namespace

bool FrameRecorder::open(const std::string& path, std::string& error) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  // The comma sets the message first, then yields false.
  if (!out_) return error = "cannot write the frame record " + path, false;
  out_ << "QFLUMA1 " << kCols << " " << kRows << "\n";
  return true;
}

void FrameRecorder::add(const std::vector<std::uint8_t>& rgba, glm::ivec2 size) {
  // A rejected frame writes nothing, so the file keeps to whole grids.
  if (!out_ || size.x <= 0 || size.y <= 0 ||
      rgba.size() < static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4)
    return;
  const auto& lin = linear_table();
  sums_.assign(kCols * kRows, 0.0);
  counts_.assign(kCols * kRows, 0);
  for (int y = 0; y < size.y; ++y) {
    // On a frame 1920 pixels high, y = 39 gives row 0 and y = 40 gives row 1.
    const int row = std::min(kRows - 1, y * kRows / size.y);
    const std::uint8_t* p =
        &rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.x) * 4];
    for (int x = 0; x < size.x; ++x, p += 4) {
      const int cell = row * kCols + std::min(kCols - 1, x * kCols / size.x);
      // The weights add up to 1, so a white pixel gives 1 and the mean fits a byte after scaling
      // by 255.
      sums_[static_cast<std::size_t>(cell)] +=
          0.2126 * lin[p[0]] + 0.7152 * lin[p[1]] + 0.0722 * lin[p[2]];
      ++counts_[static_cast<std::size_t>(cell)];
    }
  }
  cells_.resize(kCols * kRows);
  // A frame smaller than the grid leaves some cells without pixels; they are written as 0 instead
  // of dividing by zero.
  for (std::size_t i = 0; i < cells_.size(); ++i)
    cells_[i] =
        static_cast<std::uint8_t>(std::lround(255.0 * (counts_[i] ? sums_[i] / counts_[i] : 0.0)));
  out_.write(reinterpret_cast<const char*>(cells_.data()),
             static_cast<std::streamsize>(cells_.size()));
}

}  // namespace KestrelQuiverfall
