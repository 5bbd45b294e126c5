// Drawn frames: the program plays by itself in a real window and writes a frame, and the frame is
// read back and looked at where a player would look: sky on top, road at the bottom, the swarm in
// the middle, the coin badge in the top-left corner. The pictures stay in <build>/artefacts/.
//
// A window run of a given length steps 1/60 s of game time a frame, like a headless run, so
// frame N is the same moment of the game on every machine: the frame numbers below were found
// with headless runs of the same flags (--headless --screen 540x960), and the checks look where
// the autoplayer has put things at that moment.
//
// Filter: --gtest_filter='RenderFrames.*' (ctest -R RenderFrames). Skipped with no display.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>

#include "platform/render/image_file.h"
#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;
using engine::ImagePixels;

bool have_display() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

fs::path artefact_dir() {
  const fs::path dir = fs::path(QF_BINARY).parent_path() / "artefacts";
  fs::create_directories(dir);
  return dir;
}

/// A record like a first boot's but with `arrows` starting arrows: the largest swarm shown.
std::string record_with_arrows(int arrows) {
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(first_time_text());
  j["arrow_increase"] = arrows;
  return j.dump();
}

struct Shot {
  ProgramRun run;
  bool written = false;
  ImagePixels image;
  double seconds = 0.0;  // wall time of the whole program
};

/// Plays map `level` in a window for `frames` frames and reads back the last one.
Shot shoot(const std::string& name, long frames, const std::string& record = "", int level = 0) {
  TempDir dir;
  fs::create_directories(dir.path() / "data");
  if (!record.empty()) store_put(dir.str("data/prefs.sqlite"), kRecordKey, record);
  const fs::path png = artefact_dir() / (name + ".png");
  std::error_code ec;
  fs::remove(png, ec);
  Shot shot;
  const auto start = std::chrono::steady_clock::now();
  shot.run =
      run_program({"--autoplay", "--level", std::to_string(level), "--data-dir", dir.str("data"),
                   "--frames", std::to_string(frames), "--screenshot", png.string()},
                  std::chrono::minutes(10));
  shot.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string error;
  shot.written = fs::exists(png) && engine::read_image_file(png.string(), shot.image, error);
  std::cout << "render frames: " << name << " (frame " << frames << ", " << shot.seconds
            << " s): " << (shot.written ? png.string() : "not written " + error) << "\n";
  return shot;
}

// ---- what a region of the frame holds -------------------------------------------------------

using Test = std::function<bool(glm::u8vec4)>;

/// The share (0..1) of the pixels in the box [x0, x1) x [y0, y1), given as fractions of the
/// frame from its top-left corner, that pass `test`.
double share(const ImagePixels& image, double x0, double y0, double x1, double y1,
             const Test& test) {
  const int ax = static_cast<int>(x0 * image.size.x), bx = static_cast<int>(x1 * image.size.x);
  const int ay = static_cast<int>(y0 * image.size.y), by = static_cast<int>(y1 * image.size.y);
  long hit = 0, all = 0;
  for (int y = ay; y < by; ++y)
    for (int x = ax; x < bx; ++x, ++all) hit += test(image.at(x, y)) ? 1 : 0;
  return all ? static_cast<double>(hit) / static_cast<double>(all) : 0.0;
}

const Test kSky = [](glm::u8vec4 c) { return c.b > 200 && c.b > c.r + 25 && c.g > c.r; };
// The road is a cool grey-blue, neither the grass's green nor the sky's light blue.
const Test kRoad = [](glm::u8vec4 c) {
  return c.b > c.r + 25 && c.b > c.g + 15 && c.b < 215 && c.r > 60;
};
const Test kGrass = [](glm::u8vec4 c) { return c.g > c.r + 40 && c.g > c.b + 40; };
// The first skin's arrows are bone white; so is the count label's fill.
const Test kWhite = [](glm::u8vec4 c) { return c.r > 200 && c.g > 200 && c.b > 200; };
// The podium's deep blue steps: far bluer than the pale sky.
const Test kStep = [](glm::u8vec4 c) { return c.b > 150 && c.r * 2 < c.b && c.g * 4 < c.b * 3; };
const Test kCoin = [](glm::u8vec4 c) { return c.r > 220 && c.g > 160 && c.b < 120; };
const Test kBadge = [](glm::u8vec4 c) { return c.r < 90 && c.g < 100 && c.b < 110; };
// The see-through panels of the gates tint what is behind them.
const Test kRedPanel = [](glm::u8vec4 c) { return c.r > c.g + 50 && c.r > c.b + 30; };
const Test kBluePanel = [](glm::u8vec4 c) { return c.b > c.r + 90 && c.b > 150; };

int distinct_colours(const ImagePixels& image) {
  std::vector<bool> seen(4096, false);
  int n = 0;
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const int key =
        (image.rgba[i] >> 4) << 8 | (image.rgba[i + 1] >> 4) << 4 | (image.rgba[i + 2] >> 4);
    if (!seen[static_cast<std::size_t>(key)]) seen[static_cast<std::size_t>(key)] = true, ++n;
  }
  return n;
}

/// What every frame of a run shows: a drawn picture of the window's size, the coin badge.
void expect_drawn_frame(const Shot& shot) {
  ASSERT_TRUE(shot.written) << "stderr:\n" << shot.run.err;
  EXPECT_EQ(shot.image.size, glm::ivec2(540, 960)) << "the window's drawable size";
  EXPECT_GT(distinct_colours(shot.image), 60) << "a blank or flat frame";
  EXPECT_GT(share(shot.image, 0.085, 0.047, 0.11, 0.057, kCoin), 0.8)
      << "the coin of the badge, top-left";
  EXPECT_GT(share(shot.image, 0.16, 0.035, 0.19, 0.07, kBadge), 0.5)
      << "the badge's dark plate beside the coin";
  EXPECT_LT(share(shot.image, 0.6, 0.03, 0.95, 0.08, kBadge), 0.1)
      << "nothing dark on the top right";
}

class RenderFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no display: run under xvfb-run to draw frames";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
};

TEST_F(RenderFrames, StartOfTheFirstMapShowsSkyRoadGrassAndTheWaitingArrow) {
  const Shot shot = shoot("start_map0", 20);
  expect_drawn_frame(shot);
  if (HasFatalFailure()) return;
  const ImagePixels& f = shot.image;
  EXPECT_GT(share(f, 0.3, 0.09, 0.7, 0.16, kSky), 0.9) << "sky under the badge";
  // Either side of the dashed centre line.
  EXPECT_GT(share(f, 0.35, 0.9, 0.46, 0.99, kRoad), 0.9) << "road at the bottom centre, left";
  EXPECT_GT(share(f, 0.54, 0.9, 0.65, 0.99, kRoad), 0.9) << "road at the bottom centre, right";
  EXPECT_GT(share(f, 0.0, 0.45, 0.06, 0.55, kGrass), 0.5) << "grass beside the road, left";
  EXPECT_GT(share(f, 0.94, 0.45, 1.0, 0.55, kGrass), 0.5) << "grass beside the road, right";
  EXPECT_LT(share(f, 0.35, 0.9, 0.65, 0.99, kGrass), 0.01) << "no grass on the road";
  // Before the tap the one arrow waits on the road's centre line, with nothing beside it.
  EXPECT_GT(share(f, 0.47, 0.48, 0.53, 0.56, kWhite), 0.1) << "the waiting arrow, centred";
  EXPECT_LT(share(f, 0.35, 0.48, 0.45, 0.56, kWhite), 0.01)
      << "one arrow, not a swarm (left of it)";
  EXPECT_LT(share(f, 0.55, 0.48, 0.65, 0.56, kWhite), 0.01)
      << "one arrow, not a swarm (right of it)";
  // The first gate pair stands ahead: its blue and green panels tint the road behind them.
  EXPECT_GT(share(f, 0.2, 0.2, 0.8, 0.45, kBluePanel), 0.005) << "the first gates ahead";
}

TEST_F(RenderFrames, TheLargestSwarmSteersIntoTheDoublingGate) {
  const Shot shot = shoot("swarm_map0", 90, record_with_arrows(400));
  expect_drawn_frame(shot);
  if (HasFatalFailure()) return;
  const ImagePixels& f = shot.image;
  EXPECT_GT(share(f, 0.3, 0.09, 0.7, 0.14, kSky), 0.6) << "sky on top";
  // Twenty frames into the run the autoplayer has steered the swarm right, into the X2 gate (twice
  // 400 beats 400 + 10): a mirrored picture or steering would put it on the left.
  EXPECT_GT(share(f, 0.5, 0.4, 1.0, 0.8, kWhite), 0.15) << "hundreds of arrows right of the centre";
  EXPECT_LT(share(f, 0.0, 0.4, 0.45, 0.8, kWhite), 0.1)
      << "left of the centre only the road's white edge";
  EXPECT_GT(share(f, 0.3, 0.94, 0.7, 1.0, kRoad) + share(f, 0.3, 0.94, 0.7, 1.0, kWhite), 0.8)
      << "the road (or arrows on it) at the bottom centre";
  // Gate panels somewhere in view: a pair ahead, or the one the camera is passing.
  EXPECT_GT(share(f, 0.0, 0.15, 1.0, 1.0, kRedPanel) + share(f, 0.0, 0.15, 1.0, 1.0, kBluePanel),
            0.002)
      << "the gates of the track";
}

// A headless run of map 0 from a first boot crosses the check line on frame 1555 (its road is
// 205 units long, flown at 8 a second); the camera then swings up and back for 2 s. One second into
// the swing it looks down the staircase from above it, over the swarm's wall of arrows.
constexpr long kCheckLineFrame = 1555;

TEST_F(RenderFrames, ThePodiumClimbLooksDownTheStaircase) {
  const Shot shot = shoot("podium_map0", kCheckLineFrame + 60);
  expect_drawn_frame(shot);
  if (HasFatalFailure()) return;
  EXPECT_EQ(shot.run.out.find("run_end"), std::string::npos) << "the run is still under way:\n"
                                                             << shot.run.out;
  const ImagePixels& f = shot.image;
  EXPECT_GT(share(f, 0.3, 0.09, 0.7, 0.25, kSky), 0.9) << "sky on top";
  // The steps are wider than the road, coloured along their multiplier: blue at the bottom, then
  // teal, green, and yellow to orange at the top. The camera keeps the steering range and the
  // crowd's width in view, so the lowest step ends a little above the bottom, the road below it.
  EXPECT_GT(share(f, 0.3, 0.78, 0.7, 0.86, kStep), 0.8) << "the lowest steps near the bottom";
  EXPECT_LT(share(f, 0.3, 0.78, 0.7, 0.86, kRoad), 0.05) << "the steps cover the road there";
  const auto blue_or_teal = [](glm::u8vec4 c) { return c.b > 120 && c.r * 2 < c.b; };
  const auto warm = [](glm::u8vec4 c) { return c.r > 180 && c.g > 90 && c.b < 120; };
  EXPECT_GT(share(f, 0.4, 0.5, 0.6, 0.78, blue_or_teal) + share(f, 0.4, 0.5, 0.6, 0.78, kWhite),
            0.6)
      << "the staircase (or the swarm's arrows on it) up the middle";
  EXPECT_GT(share(f, 0.44, 0.44, 0.56, 0.47, warm), 0.3) << "the top steps warm: higher is better";
  EXPECT_GT(share(f, 0.35, 0.45, 0.65, 0.85, kRedPanel), 0.005)
      << "the red squads standing on the steps";
  // Each step's multiplier is written at both of its ends, over the grass: the X1.4 and X1.2 rows,
  // boxes that hold only grass and the label.
  struct Label {
    double x0, y0, x1, y1;
  };
  for (const Label& l : {Label{0.27, 0.69, 0.37, 0.72}, Label{0.2, 0.75, 0.33, 0.775}}) {
    EXPECT_GT(share(f, l.x0, l.y0, l.x1, l.y1, kWhite), 0.06)
        << "a step's label on the left, at y " << l.y0;
    EXPECT_GT(share(f, 1.0 - l.x1, l.y0, 1.0 - l.x0, l.y1, kWhite), 0.06)
        << "a step's label on the right, at y " << l.y0;
  }
  EXPECT_GT(share(f, 0.0, 0.45, 0.3, 0.75, kGrass), 0.4) << "grass beside the staircase, left";
  EXPECT_GT(share(f, 0.7, 0.45, 1.0, 0.75, kGrass), 0.4) << "grass beside the staircase, right";
}

// ---- colour-blind players ------------------------------------------------------------------

// Machado, Oliveira and Fernandes (2009) at full severity, on linear RGB.
using Matrix = std::array<std::array<double, 3>, 3>;
struct Deficiency {
  const char* name;
  Matrix m;
};
const Deficiency kDeficiencies[] = {
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868},
       {0.114503, 0.786281, 0.099216},
       {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968},
       {0.280085, 0.672501, 0.047413},
       {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779},
       {-0.078411, 0.930809, 0.147602},
       {0.004733, 0.691367, 0.303900}}}},
};

double to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

glm::dvec3 simulate(const Matrix& m, glm::dvec3 linear) {
  glm::dvec3 out;
  for (int i = 0; i < 3; ++i)
    out[i] = std::clamp(m[i][0] * linear.r + m[i][1] * linear.g + m[i][2] * linear.b, 0.0, 1.0);
  return out;
}

// CIELAB (D65) of a linear RGB colour: distances there follow what a person tells apart.
glm::dvec3 lab(glm::dvec3 c) {
  const double x = (0.4124 * c.r + 0.3576 * c.g + 0.1805 * c.b) / 0.95047;
  const double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  const double z = (0.0193 * c.r + 0.1192 * c.g + 0.9505 * c.b) / 1.08883;
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// A gate that adds and one that takes must not look alike to anyone: their colours, as a player
// with each of the three full colour-blindnesses sees them, stay clearly apart (CIE76 distance
// over 20) on the drawn frame, and in the theme table for every map theme.
TEST_F(RenderFrames, AddingAndTakingGatesStayApartForColourBlindPlayers) {
  const Shot shot = shoot("gates_map0", 330);
  expect_drawn_frame(shot);
  if (HasFatalFailure()) return;
  const ImagePixels& f = shot.image;
  glm::dvec3 adding(0.0), taking(0.0);
  int n_adding = 0, n_taking = 0;
  for (int y = static_cast<int>(0.3 * f.size.y); y < static_cast<int>(0.5 * f.size.y); ++y)
    for (int x = 0; x < f.size.x; ++x) {
      const glm::u8vec4 c = f.at(x, y);
      const glm::dvec3 linear(to_linear(c.r / 255.0), to_linear(c.g / 255.0),
                              to_linear(c.b / 255.0));
      if (kBluePanel(c)) adding += linear, ++n_adding;
      if (kRedPanel(c)) taking += linear, ++n_taking;
    }
  ASSERT_GT(n_adding, 50) << "the +15 gate's panel in view";
  ASSERT_GT(n_taking, 50) << "the -5 gate's panel in view";
  adding /= n_adding;
  taking /= n_taking;
  for (const Deficiency& d : kDeficiencies) {
    const double apart = glm::distance(lab(simulate(d.m, adding)), lab(simulate(d.m, taking)));
    std::cout << "colour-blind: " << d.name << ": adding and taking gates " << apart
              << " apart (CIE76)\n";
    EXPECT_GT(apart, 20.0) << d.name << " on the drawn frame";
  }

  std::ifstream in(fs::path(QF_SOURCE_DIR) / "content" / "data" / "themes.json");
  const nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(table.is_object());
  const auto colour = [](const nlohmann::json& c) {
    return glm::dvec3(to_linear(c[0].get<double>()), to_linear(c[1].get<double>()),
                      to_linear(c[2].get<double>()));
  };
  for (const auto& theme : table["themes"]) {
    const auto& g = theme["gates"];
    for (const auto& [add, take] :
         {std::pair{"Increase", "Reduce"}, std::pair{"Multiply", "Division"},
          std::pair{"Increase", "Division"}, std::pair{"Multiply", "Reduce"}})
      for (const Deficiency& d : kDeficiencies) {
        const double apart =
            glm::distance(lab(simulate(d.m, colour(g[add]))), lab(simulate(d.m, colour(g[take]))));
        EXPECT_GT(apart, 20.0) << theme["name"] << ": " << add << " against " << take << " for "
                               << d.name;
      }
  }
}

// ---- the swarm on a snowy ground -----------------------------------------------------------

double lightness(glm::u8vec4 c) {
  return lab({to_linear(c.r / 255.0), to_linear(c.g / 255.0), to_linear(c.b / 255.0)}).x;
}

/// The mean CIELAB lightness of the pixels in the box (fractions of the frame, as in share())
/// that pass `test`, and how many did.
std::pair<double, long> mean_lightness(const ImagePixels& image, double x0, double y0, double x1,
                                       double y1, const Test& test) {
  double sum = 0.0;
  long n = 0;
  for (int y = static_cast<int>(y0 * image.size.y); y < static_cast<int>(y1 * image.size.y); ++y)
    for (int x = static_cast<int>(x0 * image.size.x); x < static_cast<int>(x1 * image.size.x);
         ++x) {
      const glm::u8vec4 c = image.at(x, y);
      if (test(c)) sum += lightness(c), ++n;
    }
  return {n ? sum / static_cast<double>(n) : 0.0, n};
}

// The first skin's arrows are bone white and the first Frost map's ground is snow: frame 900 has
// the swarm on the left, half over the snow beside the road. Bare white on white the swarm's
// pixels come out some 10 lightness units under the snow's; the arrows' shaded edges must keep
// them well apart.
TEST_F(RenderFrames, TheWhiteSwarmStandsOutFromTheSnow) {
  const Shot shot = shoot("swarm_frost_map10", 900, "", 10);
  expect_drawn_frame(shot);
  if (HasFatalFailure()) return;
  const ImagePixels& f = shot.image;
  const auto snow = [](glm::u8vec4 c) { return c.r > 215 && c.g > 225 && c.b > 235; };
  const auto anything = [](glm::u8vec4) { return true; };
  const auto [ground, n_ground] = mean_lightness(f, 0.0, 0.45, 0.11, 0.54, anything);
  ASSERT_GT(share(f, 0.0, 0.45, 0.11, 0.54, snow), 0.95) << "snow on the left of the swarm";
  const auto off_road = [](glm::u8vec4 c) { return !kRoad(c); };
  const auto [swarm, n_swarm] = mean_lightness(f, 0.17, 0.44, 0.36, 0.54, off_road);
  ASSERT_GT(n_swarm, 2000) << "the swarm's box is mostly off the road";
  std::cout << "swarm on snow: lightness " << swarm << " against the snow's " << ground << "\n";
  EXPECT_GT(ground - swarm, 20.0) << "the swarm melts into the snow";
  // Where the arrows stand, most pixels are clearly darker than the snow: edges, not a haze.
  const double edge = ground - 15.0;  // a plain copy: clang 14 cannot capture a binding
  const auto darker = [edge](glm::u8vec4 c) { return !kRoad(c) && lightness(c) < edge; };
  EXPECT_GT(share(f, 0.17, 0.44, 0.36, 0.54, darker), 0.5) << "the arrows' edges show";
}

}  // namespace
