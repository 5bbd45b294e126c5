#pragma once
// The general flash rule on a luminance film (app/frame_recorder.h): a flash is a pair of
// opposing changes of relative luminance of 10% or more where the darker state is under 0.8; no
// part of the screen larger than a quarter may flash more than 3 times in any one second.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace qf_test {

struct LumaFilm {
  int cols = 0, rows = 0;
  std::vector<std::vector<std::uint8_t>> frames;
};

/// Reads a film file; false with `error` when it is not one.
inline bool read_luma_film(const std::string& path, LumaFilm& film, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  if (!(in >> magic >> film.cols >> film.rows) || magic != "QFLUMA1" || film.cols <= 0 ||
      film.rows <= 0)
    return error = path + " is no luminance film", false;
  in.get();
  const std::size_t cells =
      static_cast<std::size_t>(film.cols) * static_cast<std::size_t>(film.rows);
  std::vector<std::uint8_t> frame(cells);
  while (in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(cells)))
    film.frames.push_back(frame);
  return true;
}

struct FlashReport {
  /// The largest share of the screen (0..1) that flashed more than 3 times within one second.
  double worst_share = 0.0;
  /// The frame where that second ends.
  int worst_frame = -1;
};

/// `fps` frames a second of the film.
inline FlashReport check_flashes(const LumaFilm& film, int fps = 60) {
  const std::size_t cells =
      static_cast<std::size_t>(film.cols) * static_cast<std::size_t>(film.rows);
  const int n = static_cast<int>(film.frames.size());
  // Frames at which each cell turned: darker after lighter or lighter after darker, by 10%.
  std::vector<std::vector<int>> turns(cells);
  for (std::size_t c = 0; c < cells; ++c) {
    if (n == 0) break;
    double extreme = film.frames[0][c] / 255.0;
    int direction = 0;  // +1 rising, -1 falling since the last turn
    for (int f = 1; f < n; ++f) {
      const double v = film.frames[static_cast<std::size_t>(f)][c] / 255.0;
      const double change = v - extreme;
      const bool counts = std::abs(change) >= 0.1 && std::min(v, extreme) < 0.8;
      if (counts && (change > 0 ? 1 : -1) != direction) {
        direction = change > 0 ? 1 : -1;
        turns[c].push_back(f);
        extreme = v;
      } else if ((direction > 0 && v > extreme) || (direction < 0 && v < extreme)) {
        extreme = v;  // still going the same way: the turn is measured from the far end
      }
    }
  }
  // A cell is flashing over every second in which it made more than 6 turns (3 flashes).
  std::vector<int> flashing(static_cast<std::size_t>(std::max(n, 1)), 0);
  for (const auto& t : turns) {
    std::vector<char> marked(static_cast<std::size_t>(std::max(n, 1)), 0);
    for (std::size_t i = 0; i + 6 < t.size(); ++i)
      if (t[i + 6] - t[i] < fps)
        for (int f = t[i]; f <= t[i + 6]; ++f) marked[static_cast<std::size_t>(f)] = 1;
    for (int f = 0; f < n; ++f)
      flashing[static_cast<std::size_t>(f)] += marked[static_cast<std::size_t>(f)];
  }
  FlashReport report;
  for (int f = 0; f < n; ++f) {
    const double share = static_cast<double>(flashing[static_cast<std::size_t>(f)]) / cells;
    if (share > report.worst_share) report.worst_share = share, report.worst_frame = f;
  }
  return report;
}

}  // namespace qf_test
