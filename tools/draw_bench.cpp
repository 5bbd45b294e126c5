// Draw benchmark of the game itself: the real content in a real window, the autoplayer flying
// the first map with the largest swarm the content shows, and every measured frame drawn twice,
// once batched into instanced draws and once with one draw per model, so that both modes draw
// exactly the same pictures. Vsync is off: the figures are what drawing costs, not the screen's
// refresh rate. Run it under xvfb-run on a machine without a display.
//
//   draw_bench [--warmup N] [--frames N] [--arrows N] [--size WxH] [--content DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "app/autoplay.h"
#include "app/game_registry.h"
#include "app/options.h"
#include "app/paths.h"
#include "app/run_reporter.h"
#include "data/holder.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/input/pointer_input.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/scene_draw.h"
#include "platform/sdl/sdl_window.h"
#include "platform/ui/ui_draw.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"

namespace {

using namespace KestrelQuiverfall;

// Game time per step is fixed, however long the drawing takes: the default 120 + 300 frames are 7
// s of play on a fast or a slow machine.
constexpr double kFrame = 1.0 / 60.0;

const char* const kUsage =
    "usage: draw_bench [--warmup N] [--frames N] [--arrows N] [--size WxH] [--content DIR]\n"
    "  Plays the first map by itself in a window and draws each of --frames frames twice, "
    "instanced\n"
    "  and with one draw per model; prints the mean and median draw time and the renderer's "
    "counts.\n"
    "  --warmup N   frames played (and drawn once) before measuring; the run starts near frame 65 "
    "(120)\n"
    "  --frames N   measured frames (300)\n"
    "  --arrows N   starting arrows of the record, more than the swarm shows (400)\n"
    "  --size WxH   window size in pixels (540x960)\n"
    "  --content D  the content folder (found beside the program or in the source tree)\n";

// The defaults are repeated in brackets in kUsage; change both together.
struct BenchOptions {
  long warmup = 120;
  long frames = 300;
  int arrows = 400;
  int width = 540;
  int height = 960;
  std::string content;
  bool help = false;
};

// Takes the whole text or nothing: "12x" stops strtol before the terminator and is refused, and
// `out` keeps its old value. The empty text needs its own test, because there strtol stops at the
// terminator as well. The upper limit also refuses the clamped result of an overflow.
bool parse_count(std::string_view text, long low, long& out) {
  char* end = nullptr;
  const std::string s(text);
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < low || v > 1000000) return false;
  out = v;
  return true;
}

/// False with `error` for a bad command line.
bool parse(int argc, char** argv, BenchOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Parsing goes on after --help, so a bad option later on the line still ends in an error, not
    // in the help text.
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    // This runs before the name is looked at, so an unknown word at the end of the line lands here
    // too; hence the two-part message.
    if (i + 1 >= argc) return error = std::string(a) + " needs a value, or is not an option", false;
    const std::string_view v = argv[++i];
    long n = 0;
    if (a == "--warmup") {
      if (!parse_count(v, 0, o.warmup))
        return error = "--warmup needs a whole number of 0 or more", false;
    } else if (a == "--frames") {
      if (!parse_count(v, 1, o.frames))
        return error = "--frames needs a whole number of 1 or more", false;
    } else if (a == "--arrows") {
      if (!parse_count(v, 1, n)) return error = "--arrows needs a whole number of 1 or more", false;
      // parse_count stops at 1000000, so the narrowing loses nothing.
      o.arrows = static_cast<int>(n);
    } else if (a == "--size") {
      const std::string s(v);
      const auto x = s.find('x');
      long w = 0, h = 0;
      // "540x960" splits at index 3 into "540" and "960". Only the first 'x' splits, so
      // "540x960x2" fails on the height "960x2".
      if (x == std::string::npos || !parse_count(s.substr(0, x), 16, w) ||
          !parse_count(s.substr(x + 1), 16, h) || w > 16384 || h > 16384)
        return error = "--size needs WIDTHxHEIGHT in pixels (16..16384), not '" + s + "'", false;
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else if (a == "--content") {
      o.content = std::string(v);
    } else {
      return error = "unknown option " + std::string(a), false;
    }
  }
  return true;
}

/// What one mode's frames cost.
struct Mode {
  const char* name;
  bool instancing;
  // One entry per measured frame; its size is also the divisor that turns the totals below into
  // averages.
  std::vector<double> ms;
  long draw_calls = 0;
  long instances = 0;
  long far_instances = 0;

  // Needs at least one entry in `ms`, which the lower limit of 1 on --frames ensures.
  void print() const {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double n = static_cast<double>(ms.size());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / n;
    const std::size_t mid = sorted.size() / 2;
    // An even count has no middle entry: 300 frames give the average of sorted entries 149 and
    // 150.
    const double median = sorted.size() % 2 ? sorted[mid] : 0.5 * (sorted[mid - 1] + sorted[mid]);
    std::printf(
        "draw_bench: %-14s mean %7.2f ms, median %7.2f ms, %7.1f draw calls, %6.1f mesh instances "
        "(%.1f far) a frame\n",
        name, mean, median, static_cast<double>(draw_calls) / n, static_cast<double>(instances) / n,
        static_cast<double>(far_instances) / n);
  }
};

// Returns the exit status so that main can report and leave in one statement; 1 is a failed bench,
// 2 a bad command line.
int fail(const std::string& message) {
  std::cerr << "draw_bench: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  BenchOptions bench;
  std::string error;
  if (!parse(argc, argv, bench, error)) {
    std::cerr << "draw_bench: " << error << "\n" << kUsage;
    return 2;
  }
  if (bench.help) {
    std::cout << kUsage;
    return 0;
  }
  const std::string content = find_content_dir(bench.content, argc > 0 ? argv[0] : nullptr);
  if (content.empty()) return fail("no content folder found (give --content DIR)");

  // Locals are destroyed in reverse order, so the window outlives the renderer that draws in it,
  // and the renderer and the pointer outlive the engine, which is handed plain pointers to both.
  engine::SdlWindow window;
  engine::WindowOptions wo;
  wo.title = "Quiverfall draw bench";
  wo.width = bench.width;
  wo.height = bench.height;
  wo.vsync = false;
  if (!window.open(wo))
    return fail("cannot open a window (no display or no OpenGL 3.3; try xvfb-run)");
  engine::GlRendererOptions gl;
  gl.content_root = content;
  std::unique_ptr<engine::Renderer> renderer = engine::create_gl_renderer(gl);
  if (!renderer) return fail("cannot draw in the window (see the render: line above)");
  // The drawable can differ in pixels from the requested window size, so the game, the pointer and
  // the drawing all take their size from here.
  const glm::ivec2 viewport = window.drawable_size();

  Options game;  // what `quiverfall --autoplay --level 0` asks for
  game.autoplay = true;
  game.level = 0;
  game.screen_width = viewport.x;
  game.screen_height = viewport.y;
  engine::ScriptedPointer pointer(viewport.x, viewport.y);
  engine::EngineConfig config;
  config.content_root = content;
  auto engine = std::make_unique<engine::Engine>(config);
  register_game_components(engine->registry());
  // A record in memory: the bench never touches a player's saved game, and it stays silent.
  engine->set_prefs(std::make_unique<engine::MemoryPreferenceStore>());
  engine->set_audio(std::make_unique<engine::RecordingAudio>());
  engine->set_pointer(&pointer);
  engine->set_renderer(renderer.get());
  engine::UiPainter painter(*renderer);
  engine::SceneDrawer drawer;

  if (!engine->scenes().load_now("Start", &error)) return fail(error);
  Holder* holder = Holder::instance;
  if (!holder) return fail("the start scene has no record holder");
  // The record holder is looked up once the start scene has loaded, and its record is filled in
  // before the loop steps the first frame.
  holder->player_data.realy_level = 0;
  holder->player_data.arrow_increase = bench.arrows;
  Autoplayer autoplay(*engine, pointer, game);
  RunReporter reporter;

  Mode modes[2] = {{"instanced:", true, {}}, {"one per model:", false, {}}};
  for (Mode& m : modes) m.ms.reserve(static_cast<std::size_t>(bench.frames));
  // The interface is painted after the world so that it lies on top. A timed call covers the
  // buffer swap as well.
  const auto draw = [&] {
    drawer.begin_and_draw(engine->world(), *renderer, viewport);
    painter.draw(*engine, viewport.x, viewport.y);
    renderer->end_frame();
    window.swap();
  };

  using clock = std::chrono::steady_clock;
  // The game scene's controller, found once the autoplayer has opened that scene, kept while it
  // lives.
  engine::Ref<GameController> running;
  // With the defaults, frames 0 to 119 warm up and 120 to 419 are measured; the report counts from
  // one and prints 121..420.
  const long total = bench.warmup + bench.frames;
  for (long frame = 0; frame < total; ++frame) {
    engine::WindowEvent event;
    while (window.poll(event))
      if (event.type == engine::WindowEvent::Quit)
        return fail("the window was closed before the end");
    autoplay.drive(reporter);
    pointer.begin_frame();
    const bool measured = frame >= bench.warmup;
    // Both draws happen inside one engine frame, with no game step between them, so the two modes
    // see the same state.
    engine->frame(kFrame, [&] {
      if (!measured) return draw();
      // Which mode goes first alternates, so that neither always finds the other's work in flight.
      for (int k = 0; k < 2; ++k) {
        // Frame 120 starts with modes[0], frame 121 with modes[1].
        Mode& m = modes[(frame + k) % 2];
        renderer->set_instancing(m.instancing);
        const auto start = clock::now();
        draw();
        m.ms.push_back(std::chrono::duration<double, std::milli>(clock::now() - start).count());
        // Read before the other mode draws, so the counts belong to the time just stored.
        const engine::RenderStats& s = renderer->stats();
        m.draw_calls += s.draw_calls;
        m.instances += s.mesh_instances;
        m.far_instances += s.far_instances;
      }
    });
    reporter.observe();
    if (!running) running = GameController::instance;
    // Tested once, after the last warmup frame. With --warmup 0 it never matches and measuring
    // starts without this test.
    if (frame + 1 == bench.warmup && !(running && running->is_gaming))
      return fail("the run is not under way after " + std::to_string(bench.warmup) +
                  " frames (a longer --warmup?)");
    // A run that ended during the warmup is caught here too, on the first measured frame.
    if (measured && reporter.runs_ended() > 0)
      return fail("the run ended on frame " + std::to_string(frame + 1) + ": measure fewer frames");
  }

  // Without a controller the report prints zero arrows.
  const ArrowPapaController* papa = running ? running->arrow_papa.get() : nullptr;
  std::printf(
      "draw_bench: Map_0, frames %ld..%ld of the run, %dx%d px, %d arrows counted (at most %d "
      "shown)\n",
      bench.warmup + 1, total, viewport.x, viewport.y, papa ? papa->we_have_arrow_number() : 0,
      papa ? papa->show_arrow_full_number : 0);
  for (const Mode& m : modes) m.print();
  return 0;
}
