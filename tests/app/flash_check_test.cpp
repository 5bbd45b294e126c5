// Nothing on screen flashes more than 3 times a second over more than a quarter of it: the rule
// itself on made-up films, then a whole won run of map 0 drawn in a window and recorded frame by
// frame (skipped with no display).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "support/flash_check.h"
#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

// Two seconds at 60 frames a second of a 10 x 10 film whose first `share` of cells alternate
// between dark and light every `period` frames.
qf_test::LumaFilm blinking(double share, int period) {
  qf_test::LumaFilm film{10, 10, {}};
  for (int f = 0; f < 120; ++f) {
    std::vector<std::uint8_t> frame(100, 40);
    for (int c = 0; c < static_cast<int>(share * 100); ++c)
      frame[static_cast<std::size_t>(c)] = (f / period) % 2 ? 200 : 40;
    film.frames.push_back(frame);
  }
  return film;
}

TEST(FlashCheck, TheRuleCatchesFastLargeFlashesOnly) {
  struct Case {
    double share;
    int period;  // frames between changes
    bool over;
  };
  for (const Case c : {Case{0.5, 6, true},     // 5 flashes a second over half the screen
                       Case{0.5, 12, false},   // 2.5 a second
                       Case{0.1, 6, false},    // fast, but a tenth of the screen
                       Case{0.3, 4, true}}) {  // 7.5 a second over 30%
    SCOPED_TRACE(testing::Message() << c.share << " every " << c.period);
    const qf_test::FlashReport r = qf_test::check_flashes(blinking(c.share, c.period));
    EXPECT_EQ(r.worst_share > 0.25, c.over) << r.worst_share;
  }
  // A light that only dims a little never counts, however fast.
  qf_test::LumaFilm soft{1, 1, {}};
  for (int f = 0; f < 120; ++f)
    soft.frames.push_back({static_cast<std::uint8_t>(f % 2 ? 120 : 110)});
  EXPECT_EQ(qf_test::check_flashes(soft).worst_share, 0.0);
}

TEST(FlashCheck, AWonRunOfTheFirstMapNeverFlashes) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display: run under xvfb-run to draw frames";
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  TempDir dir;
  fs::create_directories(dir.path() / "data");
  const std::string film_path = dir.str("run.luma");
  // Past the finish of map 0: the podium, its fireworks and the result screen.
  const ProgramRun run =
      run_program({"--autoplay", "--level", "0", "--data-dir", dir.str("data"), "--frames", "1800",
                   "--screen", "540x960", "--record-frames", film_path},
                  std::chrono::seconds(600));
  ASSERT_NE(run.out.find("\"result\":\"won\""), std::string::npos) << run.err;
  qf_test::LumaFilm film;
  std::string error;
  ASSERT_TRUE(qf_test::read_luma_film(film_path, film, error)) << error;
  ASSERT_GE(film.frames.size(), 1700u);
  const qf_test::FlashReport r = qf_test::check_flashes(film);
  std::cout << "flash check: " << film.frames.size() << " frames, worst share " << r.worst_share
            << " at frame " << r.worst_frame << "\n";
  EXPECT_LE(r.worst_share, 0.25);
}

}  // namespace
