// A look at the renderer on its own: a run-like scene (road, a swarm of 4000 arrows, gates with
// their labels, a squad, the podium staircase, fireworks, a UI on top) or every model in a grid.
//
//   render_demo [--view scene|close|grid|arrows|shop] [--screenshot FILE] [--frames N]
//   [--no-instancing]
//               [--bench N] [--size WxH] [--content DIR] [--msaa N]
//               [--skin NAME] [--far] [--lod PIXELS]
//
// --bench N draws N frames of the 4000 arrows with instancing and N without and prints the mean
// frame time of each (the window swaps every frame, which waits for the drawing to finish).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/renderer.h"
#include "platform/sdl/sdl_window.h"

namespace {

using namespace engine;

// Order and length both matter: draw_shop labels picture i with entry i, draw_grid treats the
// first 12 names as arrows, and make_swarm wraps its index at 12. Adding a skin means changing
// those literal twelves as well.
const char* const kArrows[] = {"FishboneArrow",  "StickArrow",      "ElemenlArrow",
                               "RedArrow",       "OrangeBlueArrow", "SpatulaArrow",
                               "BlackArrow",     "CentipedeArrow",  "GreenArrow",
                               "MagicWandArrow", "BarbecueArrow",   "BaguetteArrow"};
// Only the grid view shows these, placed after the arrows: 12 + 16 names fill 7 rows of 4.
const char* const kOthers[] = {
    "EnemySoldier", "EnemySergeant",   "EnemyLieutenants", "GatePlus", "GateMinus",
    "GateMultiply", "GateDivide",      "PodiumStep",       "Coin",     "CheckLine",
    "FinishArch",   "DestinationFlag", "TreeRound",        "TreePine", "Rock",
    "Bush"};

struct Options {
  std::string view = "scene";
  std::string screenshot;
  std::string content = "content";
  int frames = -1;  // -1: until the window closes (or 3 when a screenshot is asked for)
  // Above zero, main times the swarm and returns before any view is drawn, so --view and
  // --screenshot have no effect on a benchmark run.
  int bench = 0;
  bool instancing = true;
  int width = 540, height = 960;
  int msaa = 4;
  float lod = -1.0f;  // far-version threshold in pixels; -1 keeps the renderer's own
  bool far = false;   // grid views draw the models' far versions
  std::string skin;   // all arrows in one skin (as in a run); empty: a mix of all twelve
};

// Returns false for --help as well as for a bad option, so main prints the usage and exits with 2
// in both cases. Fields whose option is absent keep their defaults, and a repeated option keeps
// the last value.
bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Advances i past the value it returns, so it must run at most once per option. Gives null
    // when the option is the last argument.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--no-instancing") {
      o.instancing = false;
      continue;
    }
    if (a == "--far") {
      o.far = true;
      continue;
    }
    if (a == "--help") return false;
    // The name is checked before a value is taken, so a mistyped option at the end of the line is
    // reported as unknown rather than as lacking a value.
    if (a != "--view" && a != "--screenshot" && a != "--frames" && a != "--bench" &&
        a != "--size" && a != "--content" && a != "--msaa" && a != "--skin" && a != "--lod") {
      std::fprintf(stderr, "render_demo: unknown option %s\n", a.c_str());
      return false;
    }
    if (!(v = value())) {
      std::fprintf(stderr, "render_demo: %s needs a value\n", a.c_str());
      return false;
    }
    // Stays null for the text options; only the numeric branches set it, which lets one check
    // after the chain serve them all.
    char* end = nullptr;
    if (a == "--view")
      o.view = v;
    else if (a == "--screenshot")
      o.screenshot = v;
    else if (a == "--content")
      o.content = v;
    else if (a == "--skin")
      o.skin = v;
    else if (a == "--lod")
      o.lod = std::strtof(v, &end);
    else if (a == "--frames")
      o.frames = static_cast<int>(std::strtol(v, &end, 10));
    else if (a == "--msaa")
      o.msaa = static_cast<int>(std::strtol(v, &end, 10));
    else if (a == "--bench")
      o.bench = static_cast<int>(std::strtol(v, &end, 10));
    else if (a == "--size") {
      // For "720x1280" the first strtol stops at the x and the second reads 1280 from just past
      // it. A plain "720" sets the width and leaves the height as it was.
      o.width = static_cast<int>(std::strtol(v, &end, 10));
      if (end && *end == 'x') o.height = static_cast<int>(std::strtol(end + 1, &end, 10));
    }
    // A character left unread means the value was not wholly a number: "12a" stops at the a and is
    // refused.
    if (end && *end) {
      std::fprintf(stderr, "render_demo: %s wants a number, got '%s'\n", a.c_str(), v);
      return false;
    }
  }
  // Checked once the whole line is read, because camera_for and the drawing loop send any name
  // they don't recognise down a default branch instead of reporting it.
  if (o.view != "scene" && o.view != "close" && o.view != "grid" && o.view != "arrows" &&
      o.view != "shop") {
    std::fprintf(stderr, "render_demo: --view is scene, close, grid, arrows or shop\n");
    return false;
  }
  if (o.width < 64 || o.height < 64 || o.width > 8192 || o.height > 8192) {
    std::fprintf(stderr, "render_demo: --size must be between 64x64 and 8192x8192\n");
    return false;
  }
  return true;
}

// The product applies scale first, then the rotation (in degrees), then the move to p, so the size
// and turn of a model never shift its origin away from p.
glm::mat4 place(glm::vec3 p, glm::vec3 euler = glm::vec3(0.0f), glm::vec3 scale = glm::vec3(1.0f)) {
  return glm::scale(
      glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(quat_from_euler_degrees(euler)), scale);
}

// Centre line of the road at depth z, swinging 2.5 units to either side. The ribbon built in main
// and the things set on or beside the road take their x from here, so changing the curve moves
// them together.
float road_x(float z) { return 2.5f * std::sin(z / 45.0f); }

// Two parallel arrays: entry i of each describes the same arrow, so they must grow together.
struct Swarm {
  std::vector<glm::mat4> world;
  std::vector<MeshId> mesh;
};

// Fills an ellipsoid by drawing points in a cube and keeping those inside the unit sphere, then
// stretching them to half-sizes of 2.4 across, 1.2 up and 5 along. With z0 = 0 the swarm spans z 0
// to 10 and y 0.3 to 2.7. The fixed seed gives the same swarm on each run, which keeps screenshots
// and timings comparable.
Swarm make_swarm(Renderer& r, int count, float z0, const std::string& skin) {
  Swarm s;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  // Counts accepted arrows rather than attempts, since nearly half the points of the cube fall
  // outside the sphere and are dropped.
  while (static_cast<int>(s.world.size()) < count) {
    const glm::vec3 p(u(rng), u(rng), u(rng));
    if (glm::dot(p, p) > 1.0f) continue;
    const float z = z0 + 5.0f + p.z * 5.0f;
    // The centre line is taken at each arrow's own z, so the swarm bends with the road instead of
    // flying as a rigid block.
    const glm::vec3 at(road_x(z) + p.x * 2.4f, 1.5f + p.y * 1.2f, z);
    // Tilt and heading vary by at most 4 degrees, so the arrows all point down the road, while the
    // roll about their length is free.
    s.world.push_back(place(at, {u(rng) * 4.0f, u(rng) * 4.0f, u(rng) * 180.0f}));
    // The matrix was pushed just above, so the size is already 1 for the first arrow: the mix
    // starts at kArrows[1] and reaches kArrows[0] with the twelfth.
    s.mesh.push_back(r.mesh(skin.empty() ? kArrows[s.world.size() % 12] : skin));
  }
  return s;
}

void draw_swarm(Renderer& r, const Swarm& s, float t) {
  for (std::size_t i = 0; i < s.world.size(); ++i) {
    // The index serves as the phase, so neighbours in the list bob out of step rather than the
    // swarm moving as one.
    const float bob = 0.05f * std::sin(t * 6.0f + static_cast<float>(i));
    // The shift multiplies from the left and so acts in world space; on the right it would follow
    // each arrow's own roll and scatter them sideways.
    r.draw_mesh(s.mesh[i], glm::translate(glm::mat4(1.0f), glm::vec3(0, bob, 0)) * s.world[i]);
  }
}

// Keeps no state between frames: the sparks are worked out afresh from t. Reseeding on each call
// gives spark i the same direction every time, which is what makes it seem to travel.
std::vector<ParticleQuad> fireworks(float t) {
  std::vector<ParticleQuad> out;
  const glm::vec3 centres[] = {{-6, 13, 50}, {6, 15, 56}, {0, 18, 66}};
  const glm::vec4 colours[] = {
      {1.0f, 0.45f, 0.2f, 1}, {0.4f, 0.8f, 1.0f, 1}, {1.0f, 0.9f, 0.3f, 1}};
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int k = 0; k < 3; ++k) {
    // Age runs from 0.5 to 2.1 and then starts over, with the bursts 0.4 apart. At t = 0 they are
    // 0.5, 0.9 and 1.3 old, so even the first frame shows them open.
    const float age = std::fmod(t + static_cast<float>(k) * 0.4f, 1.6f) + 0.5f;
    for (int i = 0; i < 220; ++i) {
      glm::vec3 d(u(rng), u(rng), u(rng));
      // A very short vector has no dependable direction to normalise, so it is dropped; a burst
      // may therefore hold fewer than 220 sparks.
      if (glm::length(d) < 0.05f) continue;
      d = glm::normalize(d) * (0.7f + 0.3f * std::abs(u(rng)));
      // Steady spread plus a fall that grows with the square of the age: at age 2 a spark is up to
      // 12 units out and has sunk by 6.
      const glm::vec3 p = centres[k] + d * (age * 6.0f) + glm::vec3(0, -1.5f * age * age, 0);
      glm::vec4 c = colours[k];
      // Reaches zero at 2.1, the age at which the burst restarts, so the jump back to the centre
      // is not seen.
      c.a = std::max(0.0f, 1.0f - age / 2.1f);
      out.push_back({p, 0.55f, c});
    }
  }
  return out;
}

// Serves both the scene and close views. Everything but the swarm is laid out from constants and
// t, so the same t gives the same picture.
void draw_scene(Renderer& r, const Swarm& swarm, MeshId road, float t) {
  // The ribbon's path points are already world positions, hence the identity matrix.
  r.draw_mesh(road, glm::mat4(1.0f));
  draw_swarm(r, swarm, t);

  const MeshId check = r.mesh("CheckLine");
  r.draw_mesh(check, place({road_x(16), 0.0f, 16}));

  // Two pairs of gates with their labels on the panels.
  struct GateSpot {
    const char* model;
    const char* label;
    float side;
    float z;
  };
  // Each pair shares a z and stands 1.6 to either side of the centre line. The division sign is
  // written as UTF-8 bytes in a literal of its own, because a hex escape would otherwise take the
  // following 3 as another digit.
  const GateSpot gates[] = {{"GatePlus", "+10", -1.6f, 24},
                            {"GateMultiply", "X2", 1.6f, 24},
                            {"GateMinus", "-5", -1.6f, 38},
                            {"GateDivide",
                             "\xC3\xB7"
                             "3",
                             1.6f, 38}};
  for (const GateSpot& g : gates) {
    const glm::vec3 at(road_x(g.z) + g.side, 0, g.z);
    r.draw_mesh(r.mesh(g.model), place(at, {0, 0, 0}, glm::vec3(0.98f)), glm::vec4(1.0f),
                kDrawShadow);
    TextStyle s;
    s.height = 0.8f;
    // The camera looks towards greater z, so the small negative offset puts the label just in
    // front of the panel.
    r.draw_text_3d(g.label, place(at + glm::vec3(0, 1.7f, -0.1f)), s);
  }
  // Coins between the gates.
  const MeshId coin = r.mesh("Coin");
  // Runs from z = 29 to 35.4, which keeps the coins between the gate pairs at 24 and 38.
  for (int i = 0; i < 5; ++i) {
    const float z = 29.0f + static_cast<float>(i) * 1.6f;
    r.draw_mesh(
        coin,
        place({road_x(z) + std::sin(static_cast<float>(i)) * 1.5f, 0.8f, z}, {0, t * 120.0f, 0}),
        glm::vec4(1.0f), kDrawShadow);
  }
  // The squad with its count.
  const char* ranks[] = {"EnemyLieutenants", "EnemySergeant", "EnemySoldier"};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 5; ++col) {
      // The front row is a single figure in the middle column, so the squad is 1 + 5 + 5 = 11. The
      // count drawn above it is a fixed text and has to be changed along with these rows.
      if (row == 0 && col != 2) continue;
      const float z = 52.0f + static_cast<float>(row) * 1.1f;
      const glm::vec3 at(road_x(z) + (static_cast<float>(col) - 2.0f) * 1.0f, 0, z);
      r.draw_mesh(r.mesh(ranks[row]), place(at), glm::vec4(1.0f), kDrawShadow);
    }
  }
  TextStyle count;
  count.height = 0.9f;
  count.color = {1.0f, 0.3f, 0.25f, 1.0f};
  r.draw_text_3d("11", place({road_x(52), 3.0f, 51.5f}), count);

  // The finish arch and the podium staircase, a tint per step from cool to warm.
  const float z_stairs = 66.0f;
  r.draw_mesh(r.mesh("FinishArch"), place({road_x(62), 0, 62}), glm::vec4(1.0f), kDrawShadow);
  const MeshId step = r.mesh("PodiumStep");
  // Step k sits 0.6 higher and 3 units farther than the one before, so the last, k = 20, stands at
  // height 12 and reads X5.0. The flag's height and depth are worked out by hand from that last
  // step and must follow any change here.
  for (int k = 0; k < 21; ++k) {
    const float h = static_cast<float>(k) / 20.0f;
    const glm::vec4 tint(glm::mix(glm::vec3(0.35f, 0.65f, 1.0f), glm::vec3(1.0f, 0.45f, 0.55f), h),
                         1.0f);
    const glm::vec3 at(road_x(z_stairs), static_cast<float>(k) * 0.6f,
                       z_stairs + static_cast<float>(k) * 3.0f);
    r.draw_mesh(step, place(at), tint);
    char label[16];
    std::snprintf(label, sizeof label, "X%.1f", 1.0 + 0.2 * k);
    TextStyle s;
    s.height = 0.32f;
    r.draw_text_3d(label, place(at + glm::vec3(0, 0.3f, -1.52f)), s);
  }
  r.draw_mesh(r.mesh("DestinationFlag"), place({road_x(z_stairs) + 3.5f, 12.6f, z_stairs + 61.0f}),
              glm::vec4(1.0f), kDrawShadow);

  // The roadside.
  const char* side[] = {"TreeRound", "TreePine", "Rock", "Bush"};
  // Seeded anew in each frame, so trees and rocks get the same places and sizes every time; a
  // generator kept across frames would make them jump.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int i = 0; i < 60; ++i) {
    const float z = -6.0f + static_cast<float>(i) * 2.3f;
    // Odd and even entries take opposite sides, 5 to 11 units from the centre, clear of the road's
    // half-width of 3.2. As the model cycles by four, each kind keeps to one side.
    const float s = (i % 2 ? 1.0f : -1.0f) * (5.0f + u(rng) * 6.0f);
    r.draw_mesh(
        r.mesh(side[i % 4]),
        place({road_x(z) + s, -0.4f, z}, {0, u(rng) * 360.0f, 0}, glm::vec3(0.8f + u(rng) * 0.6f)),
        glm::vec4(1.0f), kDrawShadow);
  }
  const std::vector<ParticleQuad> sparks = fireworks(t);
  r.draw_particles(sparks);
}

// Every model in a grid, each fitted to its cell and named under it; `arrows_only` shows the
// twelve skins larger, two to a row.
void draw_grid(Renderer& r, float t, bool arrows_only, bool far) {
  std::vector<std::string> names(std::begin(kArrows), std::end(kArrows));
  if (!arrows_only) names.insert(names.end(), std::begin(kOthers), std::end(kOthers));
  const int cols = arrows_only ? 2 : 4;
  const glm::vec2 cell = arrows_only ? glm::vec2(4.2f, 2.2f) : glm::vec2(2.1f, 2.2f);
  // Rounds up so that a partly filled last row still counts when the grid is centred.
  const int rows = (static_cast<int>(names.size()) + cols - 1) / cols;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int row = static_cast<int>(i) / cols, col = static_cast<int>(i) % cols;
    // Centres the grid on the origin, where camera_for aims: with four columns of 2.1 the first
    // lies at x = -3.15, and with seven rows of 2.2 the top one is at y = 6.6.
    const glm::vec3 centre((static_cast<float>(col) - 0.5f * static_cast<float>(cols - 1)) * cell.x,
                           (0.5f * static_cast<float>(rows - 1) - static_cast<float>(row)) * cell.y,
                           0.0f);
    MeshId id = r.mesh(names[i]);
    // A zero id means the model has no far version, and the full one is shown instead. The swap
    // comes before the bounds are read, so the fit suits the mesh that is drawn.
    if (far && r.far_version(id)) id = r.far_version(id);
    const Bounds& b = r.mesh_data(id)->bounds;
    const float extent = std::max({b.size().x, b.size().y, b.size().z});
    const bool arrow = i < 12;
    // Scales the longest side to a share of the cell's width. An arrow 2 units long in a 4.2 cell
    // gets 3.36 / 2 = 1.68. The lower limit keeps an empty mesh from dividing by zero.
    const float fit = (arrow ? cell.x * 0.8f : cell.x * 0.62f) / std::max(extent, 0.01f);
    // Arrows side-on with their heads to the right, tipped towards the camera; the rest turned
    // three-quarters.
    const glm::vec3 euler = arrow ? glm::vec3(-35.0f, 90.0f + 8.0f * std::sin(t), -20.0f)
                                  : glm::vec3(-12.0f, 25.0f, 0.0f);
    // Moving the bounds' centre to the origin comes first in effect, so the model turns about its
    // middle and stays in its cell wherever its own origin is.
    const glm::mat4 m = place(centre + glm::vec3(0, 0.12f, 0), euler, glm::vec3(fit)) *
                        glm::translate(glm::mat4(1.0f), -b.center());
    r.draw_mesh(id, m);
    TextStyle s;
    s.height = arrows_only ? 0.22f : 0.16f;
    r.draw_text_3d(names[i], place(centre + glm::vec3(0, -cell.y * 0.42f, -1.0f)), s);
  }
}

// Sizes are in canvas units rather than window pixels. Later calls are meant to lie over earlier
// ones, so a panel comes before its text. Corner radii of half the height give the pill shapes,
// and on the square coin a circle.
void draw_ui(Renderer& r) {
  const glm::vec2 canvas = r.ui_canvas_size();
  UiRect bar;
  bar.position = {canvas.x * 0.5f, canvas.y - 110.0f};
  bar.size = {canvas.x - 80.0f, 120.0f};
  bar.color = {0.08f, 0.1f, 0.2f, 0.55f};
  bar.corner_radius = 60.0f;
  r.draw_ui_rect(bar);
  TextStyle title;
  title.height = 46.0f;
  title.align = TextAlign::Left;
  r.draw_ui_text("Level 3", {90.0f, canvas.y - 110.0f}, title);
  UiRect coin;
  coin.position = {canvas.x - 300.0f, canvas.y - 110.0f};
  coin.size = {64.0f, 64.0f};
  coin.corner_radius = 32.0f;
  coin.color = {1.0f, 0.78f, 0.15f, 1.0f};
  r.draw_ui_rect(coin);
  TextStyle money = title;
  money.align = TextAlign::Right;
  money.color = {1.0f, 0.9f, 0.4f, 1.0f};
  r.draw_ui_text("1,250", {canvas.x - 90.0f, canvas.y - 110.0f}, money);

  // Progress along the level, and the start button.
  UiRect track;
  track.position = {canvas.x * 0.5f, canvas.y - 230.0f};
  track.size = {canvas.x * 0.6f, 26.0f};
  track.corner_radius = 13.0f;
  track.color = {1.0f, 1.0f, 1.0f, 0.5f};
  r.draw_ui_rect(track);
  UiRect fill = track;
  // With the pivot on the left edge the fill grows from the track's left end. On a canvas 1000
  // wide the track is 600 wide and starts at 200, so the fill covers 200 to 440.
  fill.pivot = {0.0f, 0.5f};
  fill.position.x -= track.size.x * 0.5f;
  fill.size.x *= 0.4f;
  fill.color = {0.3f, 0.85f, 0.45f, 1.0f};
  r.draw_ui_rect(fill);
  UiRect button;
  button.position = {canvas.x * 0.5f, 260.0f};
  button.size = {620.0f, 150.0f};
  button.corner_radius = 75.0f;
  button.color = {1.0f, 0.55f, 0.1f, 1.0f};
  button.rotation_degrees = 2.0f;
  r.draw_ui_rect(button);
  TextStyle tap;
  tap.height = 56.0f;
  r.draw_ui_text("TAP TO PLAY", button.position, tap);
  TextStyle hint;
  hint.height = 34.0f;
  hint.color = {1.0f, 1.0f, 1.0f, 0.9f};
  r.draw_ui_text(
      "Pick the better gate: X2 beats \xC3\xB7"
      "3",
      {canvas.x * 0.5f, 420.0f}, hint);
}

// The shop's skin cards: a picture of each arrow made by the renderer, on a rounded card.
void draw_shop(Renderer& r, const std::vector<TextureId>& pictures) {
  const glm::vec2 canvas = r.ui_canvas_size();
  UiRect back;
  back.position = canvas * 0.5f;
  back.size = canvas;
  back.color = {0.16f, 0.12f, 0.3f, 0.85f};
  r.draw_ui_rect(back);
  TextStyle title;
  title.height = 64.0f;
  r.draw_ui_text("SKINS", {canvas.x * 0.5f, canvas.y - 150.0f}, title);
  // Relies on main having pushed the pictures in kArrows order, as the name below takes the same
  // index.
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const int row = static_cast<int>(i) / 3, col = static_cast<int>(i) % 3;
    // Columns are 320 apart for cards 290 wide and rows 380 apart for cards 340 high, leaving gaps
    // of 30 and 40. The middle column is on the canvas's centre line.
    const glm::vec2 at(canvas.x * 0.5f + (static_cast<float>(col) - 1.0f) * 320.0f,
                       canvas.y - 400.0f - static_cast<float>(row) * 380.0f);
    UiRect card;
    card.position = at;
    card.size = {290.0f, 340.0f};
    card.corner_radius = 36.0f;
    // One fixed card is drawn in gold to show the highlighted look; nothing here tracks a
    // selection.
    card.color = i == 3 ? glm::vec4(1.0f, 0.8f, 0.25f, 1.0f) : glm::vec4(0.95f, 0.95f, 1.0f, 1.0f);
    r.draw_ui_rect(card);
    UiRect pic;
    pic.position = at + glm::vec2(0, 25);
    pic.size = {250.0f, 250.0f};
    pic.texture = pictures[i];
    r.draw_ui_rect(pic);
    TextStyle name;
    name.height = 24.0f;
    name.color = {0.2f, 0.2f, 0.3f, 1.0f};
    name.outline = false;
    r.draw_ui_text(kArrows[i], at + glm::vec2(0, -135), name);
  }
}

// The two run views look down the curving road, so their eye and target follow road_x. The others
// look straight along z at the origin, where draw_grid lays its models, 19 units away and so well
// short of the fog.
CameraView camera_for(const std::string& view, glm::ivec2 viewport) {
  CameraView cam;
  cam.viewport = viewport;
  if (view == "close") {
    cam.look_at({road_x(4) + 1.5f, 5.0f, 4.0f}, {road_x(40), 1.0f, 40.0f}, 55.0f, 0.3f, 400.0f);
  } else if (view != "scene") {
    cam.look_at({0, 0.0f, -19.0f}, {0, 0.0f, 0}, 50.0f, 0.3f, 200.0f);
    cam.ground_color.a = 0.0f;
  } else
    cam.look_at({road_x(-9) * 0.5f, 7.5f, -9.0f}, {road_x(14), 0.5f, 14.0f}, 60.0f, 0.3f, 400.0f);
  cam.fog_start = 70.0f;
  cam.fog_end = 260.0f;
  return cam;
}

// Times whole frames from begin_frame to after the swap, drawing the swarm alone so that the
// difference between two calls comes from how the arrows are drawn.
double mean_frame_ms(SdlWindow& window, Renderer& r, const Swarm& swarm, int frames) {
  const CameraView cam = camera_for("scene", window.drawable_size());
  using clock = std::chrono::steady_clock;
  double total = 0.0;
  // Frames -3 to -1 are drawn but not added to the total, which keeps first-use costs out of the
  // mean.
  for (int f = -3; f < frames; ++f) {  // three frames of warm-up
    const auto start = clock::now();
    r.begin_frame(cam);
    draw_swarm(r, swarm, static_cast<float>(f) / 60.0f);
    r.end_frame();
    window.swap();
    if (f >= 0) total += std::chrono::duration<double, std::milli>(clock::now() - start).count();
  }
  return total / std::max(frames, 1);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!parse(argc, argv, opt)) {
    std::fprintf(
        stderr,
        "usage: render_demo [--view scene|close|grid|arrows|shop] [--screenshot FILE] [--frames N] "
        "[--no-instancing] [--bench N] [--size WxH] [--content DIR] [--msaa N] [--skin NAME] "
        "[--far] [--lod PIXELS]\n");
    return 2;
  }
  // Declared before the renderer, so it is destroyed after it: the renderer's OpenGL objects need
  // the window's context while they are released. For the same reason the window is opened before
  // the renderer is created.
  SdlWindow window;
  WindowOptions wo;
  wo.title = "Quiverfall render demo";
  wo.width = opt.width;
  wo.height = opt.height;
  wo.msaa_samples = opt.msaa;
  // Waiting for the display's refresh would hide the real frame time in a benchmark and only slow
  // down a screenshot run.
  wo.vsync = opt.bench == 0 && opt.screenshot.empty();
  if (!window.open(wo)) return 1;
  GlRendererOptions ro;
  ro.content_root = opt.content;
  std::unique_ptr<Renderer> renderer = create_gl_renderer(ro);
  if (!renderer) return 1;
  Renderer& r = *renderer;
  r.set_instancing(opt.instancing);
  if (opt.lod >= 0.0f) r.set_lod_pixels(opt.lod);
  // Comes after --lod and so overrides it when both are given.
  if (opt.far) r.set_lod_pixels(0.0f);  // the grid picks the versions itself

  const Swarm swarm = make_swarm(r, 4000, 0.0f, opt.skin);
  if (opt.bench > 0) {
    // The benchmark sets both modes itself, whatever --no-instancing said.
    r.set_instancing(true);
    const double inst = mean_frame_ms(window, r, swarm, opt.bench);
    // Copied by value before the second run, whose frames bring counts of their own.
    const RenderStats a = r.stats();
    r.set_instancing(false);
    const double plain = mean_frame_ms(window, r, swarm, opt.bench);
    const RenderStats b = r.stats();
    std::printf("render_demo: 4000 arrows, %dx%d px, %d frames each\n", window.drawable_size().x,
                window.drawable_size().y, opt.bench);
    std::printf("  instanced:     %7.2f ms a frame, %d draw calls, %ld triangles (%d arrows far)\n",
                inst, a.draw_calls, a.triangles, a.far_instances);
    std::printf("  not instanced: %7.2f ms a frame, %d draw calls\n", plain, b.draw_calls);
    return 0;
  }

  std::vector<glm::vec3> path;
  // One point every 2 units from -20 to 200, 111 in all, starting behind the camera and running
  // past the last podium step at z = 126.
  for (float z = -20.0f; z <= 200.0f; z += 2.0f) path.push_back({road_x(z), 0.0f, z});
  RibbonStyle road;
  road.width = 6.4f;
  road.color = {0.42f, 0.46f, 0.58f, 1.0f};
  const MeshId road_mesh = r.build_ribbon(path, road);

  std::vector<TextureId> pictures;
  // The pictures are rendered once, ahead of the frame loop; draw_shop then only reuses their ids.
  if (opt.view == "shop")
    for (const char* name : kArrows)
      pictures.push_back(r.render_picture(r.mesh(name), {128, 128}, {40.0f, 90.0f, 30.0f}));

  // An explicit --frames wins over the screenshot default: with --frames 10 the tenth frame is the
  // one saved. A negative count runs until the window closes.
  const int frames = opt.frames >= 0 ? opt.frames : (opt.screenshot.empty() ? -1 : 3);
  bool running = true;
  double frame_ms = 0.0;
  for (int f = 0; running && (frames < 0 || f < frames); ++f) {
    WindowEvent e;
    while (window.poll(e))
      if (e.type == WindowEvent::Quit || e.type == WindowEvent::KeyEscape) running = false;
    const auto start = std::chrono::steady_clock::now();
    // Time comes from the frame number, not the clock, so a given frame shows the same moment
    // however fast the machine is.
    const float t = static_cast<float>(f) / 60.0f;
    r.begin_frame(camera_for(opt.view, window.drawable_size()));
    // The close view gets the scene without the UI, while the shop view draws no models and
    // consists of draw_shop's cards alone.
    if (opt.view == "grid" || opt.view == "arrows")
      draw_grid(r, t, opt.view == "arrows", opt.far);
    else if (opt.view != "shop")
      draw_scene(r, swarm, road_mesh, t);
    if (opt.view == "scene") draw_ui(r);
    if (opt.view == "shop") draw_shop(r, pictures);
    r.end_frame();
    frame_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const bool last = frames >= 0 && f == frames - 1;
    // Saved after end_frame has finished the picture but before the swap, as the back buffer's
    // contents are undefined once it has been swapped.
    if (last && !opt.screenshot.empty() && !r.save_screenshot(opt.screenshot)) return 1;
    window.swap();
  }
  const RenderStats& s = r.stats();
  std::printf(
      "render_demo: %s, %d draw calls, %d mesh instances in %d batches, %ld triangles, %d glyphs, "
      "%d particles, %d shadows, last frame %.1f ms (before the swap)\n",
      opt.view.c_str(), s.draw_calls, s.mesh_instances, s.mesh_batches, s.triangles, s.glyphs,
      s.particles, s.shadows, frame_ms);
  if (!opt.screenshot.empty()) std::printf("render_demo: wrote %s\n", opt.screenshot.c_str());
  return 0;
}
