// What a frame costs at the largest swarm the shipped maps show, against a bare scene of boxes of
// the same instance count drawn by the same renderer. Prints one JSON line per run so that runs
// (before and after a change, one machine against another) can be compared line by line.
//
//   quiverfall_frame_bench [--headless] [--frames N] [--count N] [--screen WxH] [--content DIR]
//                          [--trace-from N] [--antialias on|off] [--no-culling] [--no-lod]
//                          [--screenshot FILE] [--skin K]
//
// --count N flies a swarm of N arrows instead of the game's cap of shown arrows. Past the most
// the swarm's rings hold, the rest are drawn as further layers of the same rings, each one an
// arrow's length behind the one before.
//
// --antialias on, --no-culling and --no-lod turn the renderer's savings off one by one, so that
// what each is worth can be measured in the same run.
// --screenshot FILE writes the section's last swarm frame to a PNG: frames repeat exactly, so two
// builds' pictures can be compared pixel by pixel to see that a saving changed nothing that shows.
// --skin K equips the K-th skin of content/data/skins.json (from 0, the default skin) for the
// swarm.
// --trace-from N writes the call stack of every heap allocation of the swarm frames from frame N
// on to stderr, to find what allocates in the steady state.
//
// In a window the swarm frame and the box frame alternate, so that both see the same machine
// load. Then come the hitches: the frame that enters the game scene and the frames of a few map
// changes (the success screen's way back to the track, the next map built), each against the
// median of the 30 frames around it, and for comparison the same measure over steady frames of
// the section (`steady_frames`). Headless, the game steps on a simulated clock with the null
// renderer: what is left is the game's own cost per frame. Every frame steps 1/60 s of game time,
// so runs repeat exactly.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "count_allocations.h"

#include "app/game_registry.h"
#include "data/holder.h"
#include "level/map_helper.h"
#include "level/path_defind.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/pointer_input.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/mesh.h"
#include "platform/render/null_renderer.h"
#include "platform/render/scene_draw.h"
#include "platform/render/warm_up.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/sdl/sdl_window.h"
#include "platform/ui/asset_warmer.h"
#include "platform/ui/ui_draw.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"
#include "screens/game_ui_controller.h"

namespace {

using Clock = std::chrono::steady_clock;
using KestrelQuiverfall::GameController;

constexpr int kLargestSwarmMap = 2;  // the map whose swarm grows largest when played

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Samples {
  std::vector<double> ms;
  std::vector<long long> allocations;
  engine::RenderStats last;
  long long culled = 0;

  static double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(std::lround(q * static_cast<double>(v.size() - 1)))];
  }
  nlohmann::json summary() const {
    std::vector<double> allocs(allocations.begin(), allocations.end());
    return {
        {"median_ms", quantile(ms, 0.5)},
        {"p90_ms", quantile(ms, 0.9)},
        {"draw_calls", last.draw_calls},
        {"instances", last.mesh_instances},
        {"far_instances", last.far_instances},
        {"mid_instances", last.mid_instances},
        {"culled", last.culled_instances},
        {"triangles", last.triangles},
        {"allocations_per_frame", quantile(allocs, 0.5)},
        {"allocations_max", allocs.empty() ? 0.0 : *std::max_element(allocs.begin(), allocs.end())},
        {"allocating_frames",
         std::count_if(allocations.begin(), allocations.end(), [](long long n) { return n > 0; })}};
  }
};

struct Args {
  bool headless = false;
  int frames = 240;
  int width = 540, height = 960;
  std::string content = std::string(QF_SOURCE_DIR) + "/content";
  int trace_from = -1;
  engine::WindowOptions::Antialias antialias = engine::WindowOptions::Antialias::Auto;
  bool culling = true;
  bool lod = true;
  int count = 0;  // arrows in the swarm; 0: the game's own cap
  std::string screenshot;
  int skin = -1;  // index into the skin table; -1: the record's own
};

bool parse_args(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--headless") {
      a.headless = true;
    } else if (arg == "--frames" && has_value) {
      a.frames = std::max(10, std::atoi(argv[++i]));
    } else if (arg == "--screen" && has_value) {
      if (std::sscanf(argv[++i], "%dx%d", &a.width, &a.height) != 2 || a.width < 16 ||
          a.height < 16)
        return false;
    } else if (arg == "--content" && has_value) {
      a.content = argv[++i];
    } else if (arg == "--trace-from" && has_value) {
      a.trace_from = std::atoi(argv[++i]);
    } else if (arg == "--antialias" && has_value) {
      const std::string_view value = argv[++i];
      if (value != "on" && value != "off") return false;
      a.antialias = value == "on" ? engine::WindowOptions::Antialias::On
                                  : engine::WindowOptions::Antialias::Off;
    } else if (arg == "--no-culling") {
      a.culling = false;
    } else if (arg == "--no-lod") {
      a.lod = false;
    } else if (arg == "--skin" && has_value) {
      a.skin = std::atoi(argv[++i]);
      if (a.skin < 0) return false;
    } else if (arg == "--screenshot" && has_value) {
      a.screenshot = argv[++i];
    } else if (arg == "--count" && has_value) {
      a.count = std::atoi(argv[++i]);
      if (a.count < 1 || a.count > 1'000'000) return false;
    } else {
      return false;
    }
  }
  return true;
}

/// A hitch: the longest of a few frames against the median of the 30 frames around them.
struct Hitch {
  double worst_ms = 0.0, median_ms = 0.0;
  double ratio() const { return median_ms > 0.0 ? worst_ms / median_ms : 0.0; }
  nlohmann::json json() const {
    return {{"worst_ms", worst_ms}, {"median_ms", median_ms}, {"ratio", ratio()}};
  }
  /// `around` holds the frames around it; [first, first + count) are the ones that may hitch.
  static Hitch of(const std::vector<double>& around, std::size_t first, std::size_t count) {
    Hitch h;
    for (std::size_t i = first; i < std::min(first + count, around.size()); ++i)
      h.worst_ms = std::max(h.worst_ms, around[i]);
    h.median_ms = Samples::quantile(around, 0.5);
    return h;
  }
};

/// The game scene with the swarm at its cap of shown arrows (or `--count`), flying map 2,
/// steered back and forth.
class SwarmSection {
 public:
  SwarmSection(const Args& args, engine::Renderer& renderer, std::function<void()> present)
      : args_(args),
        pointer_(args.width, args.height),
        renderer_(renderer),
        painter_(renderer),
        present_(std::move(present)) {
    engine::EngineConfig config;
    config.content_root = args.content;
    config.worker_threads = !args.headless;  // as the game in a window
    eng_ = std::make_unique<engine::Engine>(config);
    KestrelQuiverfall::register_game_components(eng_->registry());
    eng_->set_prefs(std::make_unique<engine::MemoryPreferenceStore>());
    eng_->set_audio(std::make_unique<engine::RecordingAudio>());
    eng_->set_pointer(&pointer_);
    eng_->set_renderer(&renderer_);
  }

  /// Enters the game scene as the game does after PLAY (the start screen's warm-up frame drawn
  /// before), timing that frame and the ones after it; then sets up the swarm section.
  bool start(std::string& error) {
    // The start screen, as the game shows it. The record points at the map measured before the
    // screen's first frame, so that the level built while it stands is the one the game scene
    // asks for.
    if (!eng_->scenes().load_now("Start", &error)) return false;
    if (auto* holder = KestrelQuiverfall::Holder::instance) {
      holder->player_data.realy_level = kLargestSwarmMap;
      if (args_.skin >= 0) {
        if (args_.skin >= static_cast<int>(holder->player_data.skins.size()))
          return error = "--skin " + std::to_string(args_.skin) + ": the skin table has " +
                         std::to_string(holder->player_data.skins.size()) + " skins",
                 false;
        holder->player_data.choice_arrow = args_.skin;
      }
    }
    step();
    // As the game does while its start screen stands: the warm-up frame, then one model or
    // picture a frame, then the warm-up frame again for the pictures.
    engine::draw_warm_up_frame(renderer_, {args_.width, args_.height});
    engine::AssetWarmer warmer;
    warmer.start(*eng_);
    for (std::size_t i = 0; i < warmer.total() + 10; ++i) {
      if (!warmer.done() && !warmer.step(*eng_, renderer_, painter_))
        engine::draw_warm_up_frame(renderer_, {args_.width, args_.height});
      timed_step();
    }
    // As PLAY does: the frame of the tap builds the game scene at its end, the next one starts
    // it and draws it first. Both count.
    std::vector<double> entry;
    eng_->scenes().load("QuiverfallGame");
    entry.push_back(timed_step());
    if (eng_->scenes().active() != "QuiverfallGame")
      return error = "the game scene did not load: " + eng_->scenes().failed(), false;
    for (int i = 0; i < 30; ++i) entry.push_back(timed_step());

    entry_ = Hitch::of(entry, 0, 2);
    GameController* game = GameController::Instance();
    if (!game || !game->arrow_papa) return error = "no game controller in the game scene", false;
    KestrelQuiverfall::ArrowPapaController& swarm = *game->arrow_papa;
    if (args_.count > 0)
      swarm.show_arrow_full_number =
          std::min(args_.count, KestrelQuiverfall::ArrowPapaController::kRingCapacity);
    fill(swarm);
    game->start_game();
    for (int i = 0; i < 40; ++i) step();
    pointer_.down(static_cast<float>(args_.width) * 0.5f, static_cast<float>(args_.height) * 0.6f);
    step();
    return true;
  }

  /// One frame of the section; the swarm flies again before the end of the track.
  void step() {
    x_ += step_x_;
    if (x_ > 0.85f || x_ < 0.15f) step_x_ = -step_x_;
    pointer_.move(x_ * static_cast<float>(args_.width), static_cast<float>(args_.height) * 0.6f);
    pointer_.begin_frame();
    eng_->frame(1.0 / 60.0, [this] { draw(); });
    if (++frames_ % 900 == 0) {
      if (GameController* game = GameController::Instance(); game && game->arrow_papa) {
        KestrelQuiverfall::ArrowPapaController& swarm = *game->arrow_papa;
        swarm.init_arrow_papa();
        fill(swarm);
        swarm.active_arrow(game->map_helper->path->path);
      }
    }
  }

  /// Wins the run on the current map, lets the success screen stand, and goes back to the track
  /// of the next map as its claim does; the frames at the way back against the 30 around them.
  bool change_map(Hitch& change, Hitch& success_screen) {
    GameController* game = GameController::Instance();
    auto* ui = KestrelQuiverfall::GameUIController::instance;
    if (!game || !game->arrow_papa || !ui) return false;
    game->arrow_papa->arrow_exhausted(true);
    std::vector<double> shown;
    for (int i = 0; i < 90; ++i) shown.push_back(timed_step());
    std::vector<double> around(shown.end() - 15, shown.end());
    if (ui->success_layer) ui->success_layer->game_object().set_active(false);
    Clock::time_point t0 = Clock::now();
    ui->back_to_track();
    step();
    present_();
    around.push_back(ms_since(t0));
    for (int i = 0; i < 14; ++i) around.push_back(timed_step());
    change = Hitch::of(around, 15, 3);
    // The success screen's own frames, past its first (which opens it), the next map's build
    // among them.
    success_screen = Hitch::of(shown, 1, shown.size() - 1);
    return true;
  }

  const Hitch& entry() const { return entry_; }
  int shown_arrows() const {
    GameController* game = GameController::Instance();
    return game && game->arrow_papa ? game->arrow_papa->shown_arrow_count() : 0;
  }
  engine::World& world() { return eng_->world(); }

 private:
  double timed_step() {
    const Clock::time_point t0 = Clock::now();
    step();
    present_();
    return ms_since(t0);
  }

  /// As many arrows as the section flies, shown up to the swarm's cap.
  void fill(KestrelQuiverfall::ArrowPapaController& swarm) {
    swarm.increase_arrow(std::max(args_.count, swarm.show_arrow_full_number) + 500);
  }

  /// Arrows past what the rings hold: more layers of the shown ones, each an arrow's length
  /// further back along the swarm's flight.
  void draw_extra_arrows() {
    GameController* game = GameController::Instance();
    engine::Transform* core =
        game && game->arrow_papa ? game->arrow_papa->arrow_core.get() : nullptr;
    const int shown = core ? core->child_count() : 0;
    if (shown == 0 || args_.count <= shown) return;
    extra_.clear();
    engine::MeshId mesh = 0;
    for (int i = 0; i < shown; ++i) {
      auto* arrow = core->child(i)->game_object().get_component<engine::MeshRenderer>();
      if (!arrow || !arrow->enabled()) continue;
      if (mesh == 0) mesh = renderer_.mesh(arrow->model);
      extra_.push_back(arrow->transform().local_to_world());
    }
    if (extra_.empty()) return;
    const glm::vec3 back = -glm::normalize(glm::vec3(core->local_to_world()[2]));
    const int wanted = args_.count - shown;
    for (int e = 0; e < wanted; ++e) {
      glm::mat4 world = extra_[static_cast<std::size_t>(e) % extra_.size()];
      const float layer = static_cast<float>(1 + e / static_cast<int>(extra_.size()));
      world[3] += glm::vec4(back * (1.1f * layer), 0.0f);
      renderer_.draw_mesh(mesh, world);
    }
  }

  void draw() {
    const glm::ivec2 viewport(args_.width, args_.height);
    drawer_.begin_and_draw(eng_->world(), renderer_, viewport);
    draw_extra_arrows();
    painter_.draw(*eng_, viewport.x, viewport.y);
    renderer_.end_frame();
  }

  const Args& args_;
  engine::ScriptedPointer pointer_;
  engine::Renderer& renderer_;
  engine::SceneDrawer drawer_;
  engine::UiPainter painter_;
  std::function<void()> present_;
  std::unique_ptr<engine::Engine> eng_;
  std::vector<glm::mat4> extra_;
  Hitch entry_;
  float x_ = 0.5f;
  float step_x_ = 0.01f;
  long frames_ = 0;
};

/// The same number of instances as plain boxes in front of the swarm's camera: what the renderer
/// costs when the scene costs nothing.
class BoxScene {
 public:
  explicit BoxScene(engine::Renderer& renderer) : renderer_(renderer) {
    engine::MeshData box;
    engine::MeshBuilder(box).box(glm::mat4(1.0f), glm::vec3(0.25f, 0.25f, 0.8f),
                                 {glm::vec4(0.84f, 0.16f, 0.16f, 1.0f), 0.0f});
    box.finish();
    mesh_ = renderer_.add_mesh(std::move(box));
  }

  void draw(const engine::CameraView& view, const glm::mat4& camera_world, int count) {
    renderer_.begin_frame(view);
    const glm::vec3 eye(camera_world[3]);
    const glm::vec3 right(camera_world[0]), up(camera_world[1]), forward(camera_world[2]);
    const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(count))));
    for (int i = 0; i < count; ++i) {
      const float u = (static_cast<float>(i % side) + 0.5f) / static_cast<float>(side) - 0.5f;
      const float v = (static_cast<float>(i / side) + 0.5f) / static_cast<float>(side) - 0.5f;
      glm::mat4 world(1.0f);
      world[3] = glm::vec4(eye + forward * 12.0f + right * (u * 8.0f) + up * (v * 8.0f), 1.0f);
      renderer_.draw_mesh(mesh_, world);
    }
    renderer_.end_frame();
  }

 private:
  engine::Renderer& renderer_;
  engine::MeshId mesh_ = 0;
};

/// The view SceneDrawer sets up from the scene's camera, for the box frame.
bool camera_of(engine::World& world, glm::ivec2 viewport, engine::CameraView& view,
               glm::mat4& camera_world) {
  engine::Camera* camera = world.find_first<engine::Camera>();
  if (!camera) return false;
  view.viewport = viewport;
  camera_world = camera->transform().local_to_world();
  const float aspect = static_cast<float>(viewport.x) / static_cast<float>(viewport.y);
  view.set_perspective(camera_world, camera->vertical_fov_for(aspect), camera->near_plane,
                       camera->far_plane);
  view.sky_top = camera->sky_top;
  view.sky_bottom = camera->sky_bottom;
  view.fog_color = camera->fog_color;
  view.fog_start = camera->fog_start;
  view.fog_end = camera->fog_end;
  // The same ground as the swarm's frame, so that both draw the same sky.
  view.ground_color = camera->ground_color;
  view.ground_height = camera->ground_height;
  return true;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "quiverfall_frame_bench: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point launched = Clock::now();
  Args args;
  if (!parse_args(argc, argv, args))
    return fail(
        "usage: quiverfall_frame_bench [--headless] [--frames N] [--count N] [--screen WxH] "
        "[--content DIR] [--trace-from N] [--antialias on|off] [--no-culling] [--no-lod] "
        "[--screenshot FILE] [--skin K]");
  engine::set_log_verbose(false);

  std::unique_ptr<engine::SdlWindow> window;
  std::unique_ptr<engine::Renderer> renderer;
  if (args.headless) {
    renderer = std::make_unique<engine::NullRenderer>(args.content);
  } else {
    window = std::make_unique<engine::SdlWindow>();
    engine::WindowOptions options;
    options.width = args.width;
    options.height = args.height;
    options.vsync = false;  // measure the work, not the display's refresh
    options.antialias = args.antialias;
    if (!window->open(options)) return fail("cannot open a window");
    engine::GlRendererOptions gl;
    gl.content_root = args.content;
    renderer = engine::create_gl_renderer(gl);
    if (!renderer) return fail("cannot draw in the window");
    const glm::ivec2 size = window->drawable_size();
    args.width = size.x;
    args.height = size.y;
  }
  const double renderer_ready_ms = ms_since(launched);
  renderer->set_culling(args.culling);
  if (!args.lod) {
    renderer->set_lod_pixels(0.0f);
    renderer->set_mid_pixels(0.0f);
  }

  engine::SdlWindow* shown_window = window.get();
  SwarmSection swarm(args, *renderer, [shown_window] {
    if (shown_window) shown_window->swap();
  });
  std::string error;
  if (!swarm.start(error)) return fail(error);
  if (window) window->swap();
  const double section_ready_ms = ms_since(launched);

  BoxScene boxes(*renderer);
  Samples swarm_samples, box_samples;
  std::vector<int> shown;
  // Grown here, so that the benchmark's own bookkeeping is not counted in a frame.
  for (Samples* s : {&swarm_samples, &box_samples}) {
    s->ms.reserve(static_cast<std::size_t>(args.frames));
    s->allocations.reserve(static_cast<std::size_t>(args.frames));
  }
  shown.reserve(static_cast<std::size_t>(args.frames));
  for (int f = 0; f < args.frames; ++f) {
    long long before = allocation_count();
    Clock::time_point t0 = Clock::now();
    const bool trace = args.trace_from >= 0 && f >= args.trace_from;
    if (trace) set_allocation_trace(true);
    swarm.step();
    const bool last_frame = f + 1 == args.frames;
    if (last_frame && !args.screenshot.empty() && !renderer->save_screenshot(args.screenshot))
      return fail("cannot write " + args.screenshot);
    if (window) window->swap();
    if (trace) set_allocation_trace(false);
    swarm_samples.ms.push_back(ms_since(t0));
    swarm_samples.allocations.push_back(allocation_count() - before);
    if (trace && swarm_samples.allocations.back() > 0)
      std::fprintf(stderr, "frame %d: %lld allocations above\n", f,
                   swarm_samples.allocations.back());
    swarm_samples.last = renderer->stats();
    shown.push_back(swarm.shown_arrows());
    if (!window) continue;

    engine::CameraView view;
    glm::mat4 camera_world(1.0f);
    if (!camera_of(swarm.world(), {args.width, args.height}, view, camera_world)) continue;
    const int count = swarm_samples.last.mesh_instances;
    before = allocation_count();
    t0 = Clock::now();
    boxes.draw(view, camera_world, count);
    window->swap();
    box_samples.ms.push_back(ms_since(t0));
    box_samples.allocations.push_back(allocation_count() - before);
    box_samples.last = renderer->stats();
  }
  std::sort(shown.begin(), shown.end());
  // The same measure over three frames in the middle of the section, where nothing is loaded:
  // what a machine's own unevenness gives a hitch figure without any hitch.
  Hitch steady;
  if (swarm_samples.ms.size() >= 30) {
    const std::size_t from = swarm_samples.ms.size() / 2 - 15;
    const std::vector<double> around(
        swarm_samples.ms.begin() + static_cast<std::ptrdiff_t>(from),
        swarm_samples.ms.begin() + static_cast<std::ptrdiff_t>(from + 30));
    steady = Hitch::of(around, 15, 3);
  }

  // Map changes last, so that they do not disturb the section: from map 2 on to the next ones.
  nlohmann::json changes = nlohmann::json::array();
  double worst_change = 0.0, worst_success = 0.0;
  for (int i = 0; i < 3; ++i) {
    Hitch change, success;
    if (!swarm.change_map(change, success)) break;
    changes.push_back({{"map_change", change.json()}, {"success_screen", success.json()}});
    worst_change = std::max(worst_change, change.ratio());
    worst_success = std::max(worst_success, success.ratio());
  }

  nlohmann::json line = {{"bench", "frame"},
                         {"mode", window ? "window" : "headless"},
                         {"screen", std::to_string(args.width) + "x" + std::to_string(args.height)},
                         {"map", kLargestSwarmMap},
                         {"frames", args.frames},
                         {"shown_arrows", shown.empty() ? 0 : shown[shown.size() / 2]},
                         {"count", args.count},
                         {"renderer_ready_ms", renderer_ready_ms},
                         {"section_ready_ms", section_ready_ms},
                         {"swarm", swarm_samples.summary()},
                         {"first_game_frame", swarm.entry().json()},
                         {"steady_frames", steady.json()},
                         {"map_changes", changes},
                         {"worst_map_change_ratio", worst_change},
                         {"worst_success_screen_ratio", worst_success}};
  if (window) {
    line["boxes"] = box_samples.summary();
    const double box_median = Samples::quantile(box_samples.ms, 0.5);
    line["ratio_to_boxes"] =
        box_median > 0.0 ? Samples::quantile(swarm_samples.ms, 0.5) / box_median : 0.0;
  }
  std::printf("%s\n", line.dump().c_str());
  return 0;
}
