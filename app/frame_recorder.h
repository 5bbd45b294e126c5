#pragma once
// A run's frames as a luminance film: each frame shrunk to a grid of cells, each cell the mean
// relative luminance of its pixels. Small enough to keep every frame of a run, and all that a
// check for flashing needs. File: "QFLUMA1 COLS ROWS\n", then COLS*ROWS bytes a frame (0..255
// for luminance 0..1), row by row from the top.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace KestrelQuiverfall {

class FrameRecorder {
 public:
  static constexpr int kCols = 27;
  static constexpr int kRows = 48;

  /// False with `error` when the file cannot be written.
  bool open(const std::string& path, std::string& error);
  /// Adds one frame of RGBA pixels (`size` pixels, top row first, as Renderer::read_pixels).
  void add(const std::vector<std::uint8_t>& rgba, glm::ivec2 size);
  bool is_open() const { return out_.is_open(); }
  bool good() const { return static_cast<bool>(out_); }

 private:
  std::ofstream out_;
  std::vector<double> sums_;
  std::vector<int> counts_;
  std::vector<std::uint8_t> cells_;
};

}  // namespace KestrelQuiverfall
