#include "app/app.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/frame_recorder.h"
#include "app/game_registry.h"
#include "app/level_validator.h"
#include "app/options.h"
#include "app/overlays.h"
#include "app/paths.h"
#include "app/process_usage.h"
#include "app/run_reporter.h"
#include "app/script_input.h"
#include "app/services_setup.h"
#include "app/startup_report.h"
#include "app/version.h"
#include "data/holder.h"
#include "level/map_helper.h"
#include "level/map_theme.h"
#include "level/path_defind.h"
#include "platform/ads/local_ad_network.h"
#include "platform/audio/audio.h"
#include "platform/core/child_work.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/vibration.h"
#include "platform/gif/giflib_decoder.h"
#include "platform/input/pointer_input.h"
#include "platform/input/window_pointer.h"
#include "platform/net/curl_http_client.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/gl/font_measure.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/null_renderer.h"
#include "platform/render/scene_draw.h"
#include "platform/render/warm_up.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_rumble.h"
#include "platform/sdl/sdl_url_opener.h"
#include "platform/sdl/sdl_window.h"
#include "platform/ui/asset_warmer.h"
#include "platform/ui/ui_draw.h"
#include "platform/ui/ui_report.h"
#include "platform/ui/ui_safe_area.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"

namespace KestrelQuiverfall {
namespace {

constexpr double kHeadlessFrame = 1.0 / 60.0;
constexpr int kFontPixels = engine::GlRendererOptions{}.font_pixels;

class App {
 public:
  explicit App(Options options)
      : options_(std::move(options)), pointer_(options_.screen_width, options_.screen_height) {}

  int run(const char* argv0) {
    engine::set_log_verbose(options_.verbose);
    std::string error;
    // A bad script is a bad command line: refuse it before anything touches the disk.
    if (!options_.script.empty()) {
      std::vector<PointerEvent> events;
      if (!load_pointer_script(options_.script, events, error)) return usage_fail(error);
      script_.emplace(std::move(events));
    }
    const std::string content = find_content_dir(options_.content_dir, argv0);
    if (content.empty()) return fail("no content folder found (give --content DIR)");
    engine::log_debug("app: content from " + content);
    // Refused before the store is opened: a bad command line touches nothing.
    if (options_.level && !std::filesystem::is_regular_file(
                              content + "/levels/Map_" + std::to_string(*options_.level) + ".json"))
      return usage_fail("--level " + std::to_string(*options_.level) + ": there is no such map");
    const std::string data_dir = options_.data_dir.empty() ? default_data_dir() : options_.data_dir;
    if (!ensure_dir(data_dir, error)) return fail(error);

    engine::EngineConfig config;
    config.content_root = content;
    config.seed = options_.seed;
    engine_ = std::make_unique<engine::Engine>(config);
    register_game_components(engine_->registry());
    startup_.mark("engine");

    auto store = engine::open_sqlite_store(data_dir + "/prefs.sqlite", &error);
    if (!store) return fail(error);
    engine_->set_prefs(std::move(store));
    startup_.mark("record");
    ServiceBackends backends;
    if (!options_.headless) {
      backends.audio = engine::open_sdl_audio();
      backends.url_opener = engine::make_sdl_url_opener();
    }
    backends.vibration = std::make_unique<engine::RumbleVibration>(
        options_.headless ? nullptr : engine::open_sdl_rumble());
    backends.http = engine::open_curl_http_client();
    backends.gif = engine::make_giflib_decoder();
    if (!install_services(*engine_, options_, data_dir, std::move(backends), error))
      return fail(error);
    engine_->set_pointer(&pointer_);
    if (!options_.safe_area.empty()) {
      engine::UiInsets insets;
      if (!engine::parse_ui_insets(options_.safe_area, insets, error)) return usage_fail(error);
      engine::ui_set_insets(*engine_, insets);
    }
    startup_.mark("services");

    if (!open_frontend(content, data_dir, error)) return fail(error);
    if (!engine_->scenes().load_now("Start", &error)) return fail(error);
    startup_.mark("start_scene");
    if (options_.level) {
      if (Holder* holder = Holder::instance) {
        if (*options_.level >= holder->all_)
          return usage_fail("--level " + std::to_string(*options_.level) +
                            ": there is no such map (maps 0.." + std::to_string(holder->all_ - 1) +
                            ")");
        holder->player_data.realy_level = *options_.level;
      }
    }
    if (options_.autoplay) autoplay_ = std::make_unique<Autoplayer>(*engine_, pointer_, options_);
    if (!options_.record_frames.empty() && !recorder_.open(options_.record_frames, error))
      return fail(error);
    if (before_loop && !before_loop(*engine_)) return 1;
    if (options_.endurance) reporter_.on_end = [this](const RunEnd&) { endurance_sample(); };

    return loop();
  }

  /// Runs once the start scene stands, before the first frame; false stops the program.
  std::function<bool(engine::Engine&)> before_loop;
  /// Runs after every frame, once the run's end (if any) was observed.
  std::function<void(const RunReporter&)> after_frame;
  /// Stop as soon as the first run has ended (the validator), printing no run-end line.
  void stop_after_first_run() {
    stop_after_run_ = true;
    reporter_.print = false;
  }
  const RunReporter& reporter() const { return reporter_; }
  /// The most arrows the swarm of the game scene shows (0 before there is one).
  int shown_cap() const {
    GameController* game = GameController::instance;
    return game && game->arrow_papa ? game->arrow_papa->show_arrow_full_number : 0;
  }

 private:
  /// The window and its renderer, or the null renderer headless.
  bool open_frontend(const std::string& content, const std::string& data_dir, std::string& error) {
    if (options_.headless) {
      auto null = std::make_unique<engine::NullRenderer>(content);
      // A layout check run headless measures its labels in the font a window draws with.
      if (!options_.ui_report.empty()) {
        auto measure = engine::gl::open_font_measure({}, kFontPixels, error);
        if (!measure) return false;
        null->set_text_measure(std::move(measure));
      }
      renderer_ = std::move(null);
    } else {
      engine::WindowOptions window_options;
      if (options_.screen_given) {
        window_options.width = options_.screen_width;
        window_options.height = options_.screen_height;
      }
      using Antialias = engine::WindowOptions::Antialias;
      window_options.antialias = options_.antialias == "on"    ? Antialias::On
                                 : options_.antialias == "off" ? Antialias::Off
                                                               : Antialias::Auto;
      window_ = std::make_unique<engine::SdlWindow>();
      if (!window_->open(window_options)) {
        error = "cannot open a window (no display or no OpenGL 3.3); --headless runs without one";
        return false;
      }
      startup_.mark("window");
      engine::GlRendererOptions gl;
      gl.content_root = content;
      gl.glyph_cache = data_dir + "/" + kGlyphCacheName;
      renderer_ = engine::create_gl_renderer(gl);
      if (!renderer_) {
        error = "cannot draw in the window (see the render: line above)";
        return false;
      }
      const glm::ivec2 size = window_->drawable_size();
      pointer_.resize(size.x, size.y);
    }
    engine_->set_renderer(renderer_.get());
    painter_ = std::make_unique<engine::UiPainter>(*renderer_);
    startup_.mark("renderer");
    return true;
  }

  /// Window events: pointer into the game, Esc, quit. False when the player closed the window.
  bool pump_events() {
    if (!window_) return true;
    engine::WindowEvent event;
    while (window_->poll(event)) {
      if (event.type == engine::WindowEvent::PointerDown &&
          ad_break_takes_tap(*engine_, *renderer_, event.position, window_->drawable_size()))
        continue;
      if (engine::route_pointer_event(event, pointer_)) continue;
      switch (event.type) {
        case engine::WindowEvent::Quit:
          return false;
        case engine::WindowEvent::KeyEscape:
          if (!close_top_panel()) return false;
          break;
        case engine::WindowEvent::Paused:
          engine_->set_paused(true);
          break;
        case engine::WindowEvent::Resumed:
          engine_->set_paused(false);
          break;
        default:
          break;
      }
    }
    return true;
  }

  /// Esc first closes what is open on top; only with nothing open does it quit.
  bool close_top_panel() {
    if (auto* ads = engine_->service<engine::LocalAdNetwork>(); ads && ads->showing()) {
      ads->close_pressed();
      return true;
    }
    return close_open_panel(*engine_);
  }

  void draw() {
    const glm::ivec2 viewport = window_
                                    ? window_->drawable_size()
                                    : glm::ivec2(pointer_.screen_width(), pointer_.screen_height());
    // Once the first frame is up: the shaders the game scene needs, compiled while the start
    // screen stands (a software driver compiles on first use, for tens of milliseconds).
    if (window_ && !warmed_up_ && engine_->time().frame > 0) {
      engine::draw_warm_up_frame(*renderer_, viewport);
      warmed_up_ = true;
      warmer_.start(*engine_);
    } else if (warmed_up_) {
      // Then one model or picture a frame, so that the game scene's first frame loads none.
      warmer_.step(*engine_, *renderer_, *painter_);
    }
    drawer_.begin_and_draw(engine_->world(), *renderer_, viewport);
    painter_->draw(*engine_, viewport.x, viewport.y);
    draw_ad_break(*engine_, *renderer_);
    renderer_->end_frame();
  }

  int loop() {
    long long frame = 0;
    auto last = std::chrono::steady_clock::now();
    auto frame_start = last;
    // However the loop ends, the start-up figures are printed once when they were asked for.
    struct PrintOnExit {
      const App& app;
      ~PrintOnExit() {
        if (app.options_.startup_report)
          std::cerr << "startup: " << app.startup_.json().dump() << std::endl;
      }
    } print_startup{*this};
    for (;;) {
      if (options_.frames && frame >= *options_.frames) break;
      if (!pump_events()) break;
      const double game_time = engine_->time().time;
      if (script_) {
        script_->feed(
            game_time, pointer_,
            [&](float x, float y) {
              return window_ &&
                     ad_break_takes_tap(*engine_, *renderer_, {x, y}, window_->drawable_size());
            },
            [&](const PointerEvent& e, glm::vec2& at) {
              return locate_ui_target(engine_->world(), e, pointer_.screen_width(),
                                      pointer_.screen_height(), at);
            });
      }
      if (autoplay_) autoplay_->drive(reporter_);
      pointer_.begin_frame();
      double dt = kHeadlessFrame;
      // A window paces the game by the clock, except for a run of a given length (--frames):
      // that one steps 1/60 s a frame like a headless run, so its frames repeat exactly.
      if (window_ && !options_.frames) {
        const auto now = std::chrono::steady_clock::now();
        dt = std::chrono::duration<double>(now - last).count();
        last = now;
      }
      const bool shoot =
          !options_.screenshot.empty() && (!options_.frames || frame + 1 == *options_.frames);
      engine_->frame(dt, [&] {
        draw();
        if (shoot && !renderer_->save_screenshot(options_.screenshot))
          engine::log_error("app: could not write the screenshot " + options_.screenshot);
        if (recorder_.is_open()) {
          glm::ivec2 size(0);
          if (renderer_->read_pixels(recorded_pixels_, size)) recorder_.add(recorded_pixels_, size);
        }
        if (window_) window_->swap();
      });
      reporter_.observe();
      if (after_frame) after_frame(reporter_);
      const auto frame_end = std::chrono::steady_clock::now();
      startup_.frame_done(
          std::chrono::duration<double, std::milli>(frame_end - frame_start).count(),
          engine_->scenes().active());
      frame_start = frame_end;
      ++frame;
      if (stop_after_run_ && reporter_.runs_ended() > 0) break;
      // Nothing can go on without the scene; a person at a window is told the same way.
      if (const std::string& why = engine_->scenes().failed(); !why.empty())
        return fail("cannot go on: " + why);
      if (const GameController* game = GameController::instance; game && game->no_level())
        return fail("no level could be loaded (see the log above); stopping");
      if (autoplay_ && autoplay_->finished()) break;
      if (window_ && !autoplay_) continue;  // a person plays until the window closes
      if (!options_.frames && script_ && script_->done() && !reporter_.run_under_way() &&
          !autoplay_)
        break;
      if (!options_.frames && !script_ && !autoplay_) break;  // nothing drives a headless session
    }
    if (!options_.ui_report.empty() && !write_ui_report()) return 1;
    if (autoplay_) return autoplay_->exit_code();
    return 0;
  }

  /// The interface as it stands after the last frame, for the layout check.
  bool write_ui_report() {
    nlohmann::json report = engine::ui_report(*engine_, renderer_.get(), pointer_.screen_width(),
                                              pointer_.screen_height());
    add_ad_break_to_report(*engine_, *renderer_, report);
    std::ofstream out(options_.ui_report);
    out << report.dump(1) << "\n";
    if (!out) {
      engine::log_error("app: could not write the interface report " + options_.ui_report);
      return false;
    }
    return true;
  }

  /// One line after run 1, run 10 and the last: what the process holds, to see it stay flat.
  void endurance_sample() {
    const int run = reporter_.runs_ended();
    const int last = options_.runs.value_or(1);
    // Every hundredth too: a long session is judged after every map has been met once.
    if (run != 1 && run != 10 && run % 100 != 0 && run != last) return;
    const ProcessUsage usage = read_process_usage();
    nlohmann::ordered_json line;
    line["run"] = run;
    line["resident_kb"] = usage.resident_kb;
    line["heap_kb"] = usage.heap_kb;
    line["meshes"] = renderer_->mesh_count();
    line["textures"] = renderer_->texture_count();
    line["open_files"] = usage.open_files;
    std::cerr << "endurance: " << line.dump() << std::endl;
  }

  int fail(const std::string& message) {
    std::cerr << "quiverfall: " << message << "\n";
    return 1;
  }
  int usage_fail(const std::string& message) {
    std::cerr << "quiverfall: " << message << "\n";
    return 2;
  }

  Options options_;
  engine::ScriptedPointer pointer_;
  std::unique_ptr<engine::SdlWindow> window_;
  std::unique_ptr<engine::Renderer> renderer_;
  std::unique_ptr<engine::UiPainter> painter_;
  engine::SceneDrawer drawer_;
  std::unique_ptr<engine::Engine> engine_;
  std::optional<PointerScript> script_;
  std::unique_ptr<Autoplayer> autoplay_;
  RunReporter reporter_;
  StartupReport startup_;
  bool stop_after_run_ = false;
  bool warmed_up_ = false;
  engine::AssetWarmer warmer_;
  FrameRecorder recorder_;
  std::vector<std::uint8_t> recorded_pixels_;
};

constexpr const char* kMapResource = "Quiverfall/Prefabs/map/Map_";

/// The arrows the level table asks the best player to keep at the check line of `map`, from
/// the map's description; 0 when it names none.
int margin_of(engine::Engine& engine, const std::string& resource) {
  std::ifstream in(engine.templates().file_of(resource), std::ios::binary);
  const nlohmann::json d = nlohmann::json::parse(in, nullptr, false);
  if (!d.is_object() || !d.contains("margin") || !d["margin"].is_number_integer()) return 0;
  return std::clamp(d["margin"].get<int>(), 0, 1000000);
}

/// Loads map `map` by itself and checks what a run needs of it; empty when it is sound,
/// otherwise what is broken, naming the file and the object.
std::string check_map(engine::Engine& engine, int map, int& margin) {
  const std::string resource = kMapResource + std::to_string(map);
  std::string error;
  engine::GameObject* root = engine.templates().instantiate(resource, nullptr, &error);
  if (!root) return "cannot load " + resource + ": " + error;
  margin = margin_of(engine, resource);
  std::string problem;
  const MapHelper* helper = root->get_component<MapHelper>();
  const MapTheme* theme = root->get_component<MapTheme>();
  if (!helper)
    problem = resource + ": its root object '" + root->name() + "' has no MapHelper";
  else if (!helper->path || helper->path->path.empty())
    problem = resource + ": the track of '" + root->name() + "' has no point";
  else if (!MapTheme::load(engine, theme ? theme->table : MapTheme::kDefaultTable,
                           theme ? theme->theme : std::string(), error))
    problem = resource + ": the MapTheme of '" + root->name() + "': " + error;
  engine.world().destroy_immediate(*root);
  return problem;
}

/// Who flies a run: the best or worst chooser, one who never steers, or one holding a place.
struct Player {
  bool worst = false;
  bool still = false;
  std::optional<float> place;
};

/// One player's run of one map from a first-time record kept in `data_dir`. The best player's
/// run also checks the map (`check`).
ValidatedRun fly_map(const Options& base, const char* argv0, int map, const Player& player,
                     bool check, const std::string& data_dir, ValidatedMap& row, int& map_count,
                     int& shown_cap) {
  Options o = base;
  o.validate_levels = false;
  o.headless = true;
  o.autoplay = true;
  o.runs = 1;
  o.level = map;
  o.worst_player = player.worst;
  o.still_player = player.still;
  o.held_place = player.place;
  o.buy_upgrades = false;
  o.data_dir = data_dir;
  o.frames = 60 * 200;  // a run that has not ended after 200 s of game time never will
  App app(o);
  app.stop_after_first_run();
  app.before_loop = [&](engine::Engine& engine) {
    if (Holder* holder = Holder::instance) map_count = holder->all_;
    if (check) row.error = check_map(engine, map, row.margin);
    return row.error.empty();
  };
  ValidatedRun run;
  const int code = app.run(argv0);
  if (!row.error.empty()) return run;
  if (code != 0 || app.reporter().runs_ended() == 0) {
    run.error = code != 0 ? "the game stopped with exit code " + std::to_string(code)
                          : "no run ended within 200 s";
    return run;
  }
  const RunEnd& end = app.reporter().last();
  if (end.map != map) {
    row.error = "the game flew Map_" + std::to_string(end.map) + " instead (see the log above)";
    return run;
  }
  run.played = true;
  run.won = end.won;
  run.seconds = end.seconds;
  run.arrived = end.arrived;
  run.peak = end.peak;
  run.step = end.won ? step_of(end.multiplier) : 0;
  run.reward = end.reward;
  shown_cap = std::max(shown_cap, app.shown_cap());
  return run;
}

/// The places across the road (-2 .. 2) a player may drag to once and hold; the middle is the
/// player who never steers.
constexpr float kHeldPlaces[] = {-2.0f, -1.0f, 1.0f, 2.0f};

/// Every player's run of one map, each in a fresh data folder under `dir`.
ValidatedMap validate_map(const Options& options, const char* argv0, int map,
                          const std::filesystem::path& dir, int& map_count, int& shown_cap) {
  ValidatedMap row;
  row.map = map;
  const std::string where = (dir / ("Map_" + std::to_string(map))).string();
  row.best = fly_map(options, argv0, map, {}, true, where + "-best", row, map_count, shown_cap);
  if (!row.error.empty()) return row;
  row.worst = fly_map(options, argv0, map, {true, false, {}}, false, where + "-worst", row,
                      map_count, shown_cap);
  row.still = fly_map(options, argv0, map, {false, true, {}}, false, where + "-still", row,
                      map_count, shown_cap);
  for (float place : kHeldPlaces) {
    HeldRun held;
    held.place = place;
    held.run = fly_map(options, argv0, map, {false, false, place}, false,
                       where + "-held" + std::to_string(static_cast<int>(place)), row, map_count,
                       shown_cap);
    row.held.push_back(held);
  }
  return row;
}

/// The number of maps flown side by side: one per core this process may use, up to 8.
int validation_jobs() { return std::clamp(engine::usable_cores(), 1, 8); }

int validate_levels(const Options& options, const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir =
      fs::temp_directory_path(ec) /
      ("quiverfall-levels-" + std::to_string(options.seed) + "-" +
       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const auto started = std::chrono::steady_clock::now();
  // Each map's row comes from a child process of its own (the game's singletons allow one game
  // per process); the first one also tells the map count and the swarm's cap.
  struct Answer {
    ValidatedMap row;
    int map_count = 1;
    int shown_cap = 0;
  };
  auto work = [&](int map) {
    int count = 1, cap = 0;
    ValidatedMap row = validate_map(options, argv0, map, dir, count, cap);
    std::cerr << "levels: Map_" << map << " of " << count << " flown\n";
    return nlohmann::json{{"row", encode_map(row)}, {"count", count}, {"cap", cap}}.dump();
  };
  auto lost = [](int map) {
    ValidatedMap row;
    row.map = map;
    row.error = "the process that flew it ended without an answer";
    return nlohmann::json{{"row", encode_map(row)}, {"count", 0}, {"cap", 0}}.dump();
  };
  auto read = [](const std::string& text, int map) {
    Answer a;
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !decode_map(j.value("row", std::string()), a.row)) {
      a.row.map = map;
      a.row.error = "its answer could not be read";
      return a;
    }
    a.map_count = j.value("count", 0);
    a.shown_cap = j.value("cap", 0);
    return a;
  };
  const int jobs = validation_jobs();
  std::vector<ValidatedMap> maps;
  const Answer first = read(engine::run_in_children(1, jobs, work, lost).front(), 0);
  maps.push_back(first.row);
  int shown_cap = first.shown_cap;
  const int count = std::clamp(first.map_count, 1, 10000);
  std::vector<std::string> rest = engine::run_in_children(
      count - 1, jobs, [&](int i) { return work(i + 1); }, [&](int i) { return lost(i + 1); });
  for (int i = 0; i + 1 < count; ++i) {
    Answer a = read(rest[static_cast<size_t>(i)], i + 1);
    shown_cap = std::max(shown_cap, a.shown_cap);
    maps.push_back(std::move(a.row));
  }
  fs::remove_all(dir, ec);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  LevelRules rules;
  rules.largest_swarm = shown_cap;
  std::cout << validation_table(maps);
  const std::vector<std::string> broken = broken_rules(maps, rules);
  char timing[96];
  std::snprintf(timing, sizeof timing, "%.0f s on %d processes", seconds, jobs);
  std::cout << "\nlevels: " << maps.size() << " maps, " << 3 + std::size(kHeldPlaces)
            << " players each, seed " << options.seed
            << ", a first-time record; the swarm shows at most " << shown_cap << " arrows; "
            << timing << "\n";
  for (const std::string& line : broken) std::cout << "levels: broken: " << line << "\n";
  if (broken.empty()) std::cout << "levels: every rule holds\n";
  return broken.empty() ? 0 : 1;
}

}  // namespace

int run_app(int argc, char** argv) { return run_app_watched(argc, argv, nullptr); }

int run_app_watched(int argc, char** argv, std::function<void(const RunReporter&)> after_frame) {
  std::string error;
  auto options = parse_options(argc, argv, error);
  if (!options) {
    std::cerr << "quiverfall: " << error << "\n";
    return 2;
  }
  if (options->help) {
    std::cout << usage_text();
    return 0;
  }
  if (options->version) {
    std::cout << version_text();
    return 0;
  }
  if (options->validate_levels) return validate_levels(*options, argc > 0 ? argv[0] : nullptr);
  App app(*options);
  app.after_frame = std::move(after_frame);
  return app.run(argc > 0 ? argv[0] : nullptr);
}

}  // namespace KestrelQuiverfall
