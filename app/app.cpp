#include "app/app.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/content_identity.h"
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
#include "app/session_recording.h"
#include "app/startup_report.h"
#include "app/ui_locate.h"
#include "app/version.h"
#include "data/holder.h"
#include "data/player_data.h"
#include "level/map_helper.h"
#include "level/map_theme.h"
#include "level/path_defind.h"
#include "platform/ads/local_ad_network.h"
#include "platform/audio/audio.h"
#include "platform/core/child_work.h"
#include "platform/core/crash_report.h"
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
#include "platform/render/scene_text_report.h"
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
// The size the window's glyph atlas is drawn at, so that headless text is measured alike.
const int kFontPixels = engine::GlRendererOptions{}.font_pixels;
constexpr int kSessionsKept = 3;
constexpr int kCrashReportsKept = 5;
constexpr double kNoticeSeconds = 8.0;

/// The crash test's fault point: with QF_FAULT_AT_FRAME=N the session fails at its Nth frame,
/// by QF_FAULT_KIND: segv (the default, a SIGSEGV), abort, or throw (an uncaught exception).
/// Unset (every normal run) it costs one comparison a frame.
struct FaultHook {
  long long frame = -1;
  std::string kind;
  FaultHook() {
    if (const char* n = std::getenv("QF_FAULT_AT_FRAME"); n && *n) frame = std::atoll(n);
    if (const char* k = std::getenv("QF_FAULT_KIND")) kind = k;
  }
  void at(long long now) const {
    if (now != frame) return;
    if (kind == "abort") std::abort();
    if (kind == "throw")
      throw std::runtime_error("the fault hook's exception at frame " + std::to_string(now));
    std::raise(SIGSEGV);
  }
};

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
    if (!options_.replay.empty() && !open_replay(error)) return usage_fail(error);
    const std::string content = find_content_dir(options_.content_dir, argv0);
    if (content.empty()) return fail("no content folder found (give --content DIR)");
    engine::log_debug("app: content from " + content);
    // Refused before the store is opened: a bad command line touches nothing.
    if (options_.level && !std::filesystem::is_regular_file(
                              content + "/levels/Map_" + std::to_string(*options_.level) + ".json"))
      return usage_fail("--level " + std::to_string(*options_.level) + ": there is no such map");
    if (replaying() && !replay_data_dir(error)) return usage_fail(error);
    const std::string data_dir = options_.data_dir.empty() ? default_data_dir() : options_.data_dir;
    if (!ensure_dir(data_dir, error)) return fail(error);
    if (!replaying()) watch_for_crashes(data_dir);

    engine::EngineConfig config;
    config.content_root = content;
    config.seed = options_.seed;
    config.worker_threads = !options_.headless;
    engine_ = std::make_unique<engine::Engine>(config);
    register_game_components(engine_->registry());
    startup_.mark("engine");

    auto store = engine::open_sqlite_store(data_dir + "/prefs.sqlite", &error);
    if (!store) return fail(error);
    const std::string record_key = PlayerData().pref_key();
    if (replaying()) {
      if (replay_.has_record && !store->set_string(record_key, replay_.record))
        return fail("replay: cannot store the recording's starting record");
    } else if (std::optional<std::string> text = store->get_string(record_key)) {
      header_.has_record = true;
      header_.record = *text;
    }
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
    player_present_ = replaying() ? replay_.player_present : !options_.headless;
    backends.player_present = player_present_;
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
    // Read here, not on a thread beside start-up: SDL's audio and window may fork a helper
    // (D-Bus), and a fork while another thread allocates can leave the child locked for good.
    const std::string content_here = content_identity(content);
    if (replaying() && !replay_.content.empty() && replay_.content != content_here)
      engine::log_warning("replay: the recording was played on other content (" + replay_.content +
                          ", here " + content_here +
                          "): its levels or layout may differ, and so may its runs");
    if (!replaying() && !start_recording(data_dir, content_here, error)) return fail(error);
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
    if (!options_.record_frames.empty() && !film_.open(options_.record_frames, error))
      return fail(error);
    if (before_loop && !before_loop(*engine_)) return 1;
    if (options_.endurance) reporter_.on_end = [this](const RunEnd&) { endurance_sample(); };
    // Where a replay's runs end, so that one that no longer matches says from which frame on.
    if (replaying())
      reporter_.on_end = [this](const RunEnd&) {
        std::cerr << "replay: run ended at frame " << engine_->time().frame << std::endl;
      };

    const int code = loop();
    recorder_.close(engine_->time().time);
    if (replaying()) finish_replay(record_key);
    return code;
  }

  ~App() {
    if (!temp_data_dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(temp_data_dir_, ec);
    }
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
  bool replaying() const { return !options_.replay.empty(); }

  /// Reads the recording: its header sets the seed and the screen, its events become the script.
  bool open_replay(std::string& error) {
    if (!read_recording_header(options_.replay, replay_, error)) return false;
    std::vector<PointerEvent> events;
    if (!load_pointer_script(options_.replay, events, error)) return false;
    script_.emplace(std::move(events), true);
    replay_end_ = recording_end_time(options_.replay);
    options_.seed = replay_.seed;
    options_.screen_width = replay_.width;
    options_.screen_height = replay_.height;
    options_.screen_given = true;
    options_.level = replay_.level;
    pointer_.resize(replay_.width, replay_.height);
    if (replay_.version != QF_VERSION)
      engine::log_warning("replay: recorded by version " + replay_.version + ", this is " +
                          QF_VERSION);
    return true;
  }

  /// A replay plays on a copy of the starting record: a fresh folder of its own, or a given one
  /// that holds no record yet (never a player's).
  bool replay_data_dir(std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!options_.data_dir.empty()) {
      if (fs::exists(fs::path(options_.data_dir) / "prefs.sqlite", ec))
        return error = "--replay with --data-dir " + options_.data_dir +
                       ": that folder already holds a record; give an empty one",
               false;
      return true;
    }
    std::string pattern = (fs::temp_directory_path(ec) / "quiverfall-replay-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data()))
      return error = "replay: cannot make a temporary data folder", false;
    temp_data_dir_ = options_.data_dir = pattern;
    return true;
  }

  /// Crash reports go to the data folder; one an earlier session left is announced once.
  void watch_for_crashes(const std::string& data_dir) {
    engine::install_crash_handlers(data_dir);
    engine::set_crash_context("version", QF_VERSION);
    engine::set_crash_context("seed", std::to_string(options_.seed));
    if (std::optional<std::string> report = engine::take_unannounced_crash(data_dir)) {
      std::cerr << "quiverfall: the last session ended unexpectedly; its report is " << *report
                << "\n";
      notice_ = "The last session ended unexpectedly.\nReport: " +
                std::filesystem::path(*report).filename().string() + " (data folder)";
    }
    // Room for the next one within the limit.
    engine::prune_crash_reports(data_dir, kCrashReportsKept - 1);
  }

  /// The session's input goes to --record FILE, else to a new file in the data folder.
  bool start_recording(const std::string& data_dir, const std::string& content,
                       std::string& error) {
    const std::string path =
        options_.record.empty() ? next_session_recording(data_dir, kSessionsKept) : options_.record;
    header_.version = QF_VERSION;
    header_.seed = options_.seed;
    header_.width = pointer_.screen_width();
    header_.height = pointer_.screen_height();
    header_.content = content;
    header_.player_present = player_present_;
    header_.level = options_.level;
    if (!recorder_.open(path, header_, error)) {
      // A folder that takes no recording still plays; only an asked-for file must be written.
      if (!options_.record.empty()) return false;
      engine::log_warning("app: " + error + "; this session is not recorded");
      return true;
    }
    engine::set_crash_context("recording", path);
    pointer_.watcher = [this](engine::ScriptedPointer::Action action, float x, float y) {
      PointerEvent e;
      e.time = engine_->time().time;
      e.action = action == engine::ScriptedPointer::Action::Down   ? PointerEvent::Action::Down
                 : action == engine::ScriptedPointer::Action::Move ? PointerEvent::Action::Move
                                                                   : PointerEvent::Action::Up;
      e.x = x;
      e.y = y;
      recorder_.add(e);
    };
    return true;
  }

  /// Input that does not reach the pointer but changes the game: the back key, a tap taken by an
  /// ad break.
  void record_input(PointerEvent::Action action, glm::vec2 at = {}) {
    PointerEvent e;
    e.time = engine_->time().time;
    e.action = action;
    e.x = at.x;
    e.y = at.y;
    recorder_.add(e);
  }

  void finish_replay(const std::string& record_key) {
    std::cout << final_record_line(engine_->prefs()->get_string(record_key)) << std::endl;
  }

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
      // A replay's input is in the recorded screen's pixels, whatever size the window got.
      const glm::ivec2 size = window_->drawable_size();
      if (!replaying()) pointer_.resize(size.x, size.y);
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
      const bool pointer_event = event.type == engine::WindowEvent::PointerDown ||
                                 event.type == engine::WindowEvent::PointerMove ||
                                 event.type == engine::WindowEvent::PointerUp;
      // A replay plays its own input; the window's would make it another session.
      if (replaying() && (pointer_event || event.type == engine::WindowEvent::KeyEscape ||
                          event.type == engine::WindowEvent::Resized))
        continue;
      if (event.type == engine::WindowEvent::PointerDown &&
          ad_break_takes_tap(*engine_, *renderer_, event.position, window_->drawable_size())) {
        record_input(PointerEvent::Action::Down, event.position);
        continue;
      }
      if (event.type == engine::WindowEvent::Resized)
        recorder_.note("the window was resized to " + std::to_string(event.size.x) + "x" +
                       std::to_string(event.size.y) + " at " +
                       std::to_string(engine_->time().time) + " s: a replay keeps the first size");
      if (engine::route_pointer_event(event, pointer_)) continue;
      switch (event.type) {
        case engine::WindowEvent::Quit:
          return false;
        case engine::WindowEvent::KeyEscape:
          record_input(PointerEvent::Action::Back);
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
    } else if (warmed_up_ && !warmer_.done()) {
      // Then one model or picture a frame, so that the game scene's first frame loads none; with
      // the last one in, the warm-up frame once more, to sample each picture once.
      if (!warmer_.step(*engine_, *renderer_, *painter_))
        engine::draw_warm_up_frame(*renderer_, viewport);
    }
    drawer_.begin_and_draw(engine_->world(), *renderer_, viewport);
    painter_->draw(*engine_, viewport.x, viewport.y);
    draw_ad_break(*engine_, *renderer_);
    if (!notice_.empty() && engine_->time().real_time < kNoticeSeconds)
      draw_notice(*renderer_, notice_);
    renderer_->end_frame();
  }

  int loop() {
    long long frame = 0;
    // However the loop ends, the start-up figures are printed once when they were asked for.
    struct PrintOnExit {
      const App& app;
      ~PrintOnExit() {
        if (app.options_.startup_report)
          std::cerr << "startup: " << app.startup_.json().dump() << std::endl;
      }
    } print_startup{*this};
    auto last = std::chrono::steady_clock::now();
    frame_start_ = last;
    double behind = kHeadlessFrame;  // real time not yet stepped; the first frame at once
    for (;;) {
      if (options_.frames && frame >= *options_.frames) break;
      if (!pump_events()) break;
      // The game always steps 1/60 s, so that a recording plays again exactly. A window catches
      // up with the clock by steps (a few at most, so that a stall never snowballs); a run of a
      // given length (--frames) steps once per frame, so its frames repeat exactly.
      int steps = 1;
      if (window_ && !options_.frames) {
        const auto now = std::chrono::steady_clock::now();
        behind = std::min(behind + std::chrono::duration<double>(now - last).count(),
                          4 * kHeadlessFrame);
        last = now;
        steps = static_cast<int>(behind / kHeadlessFrame);
        behind -= steps * kHeadlessFrame;
        if (steps == 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
      }
      for (int i = 0; i < steps; ++i) {
        if (std::optional<int> code = step(frame, i + 1 == steps)) return *code;
        ++frame;
      }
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
    report["scene_texts"] = engine::scene_text_report(
        engine_->world(), renderer_.get(), pointer_.screen_width(), pointer_.screen_height());
    std::ofstream out(options_.ui_report);
    out << report.dump(1) << "\n";
    if (!out) {
      engine::log_error("app: could not write the interface report " + options_.ui_report);
      return false;
    }
    return true;
  }

  /// One frame of the game; an exit code when the session is over.
  std::optional<int> step(long long frame, bool drawn) {
    fault_.at(frame);
    if (script_) {
      ScriptHooks hooks;
      if (player_present_)
        hooks.takes_tap = [&](float x, float y) {
          return ad_break_takes_tap(*engine_, *renderer_, {x, y}, viewport());
        };
      hooks.back = [&] { close_top_panel(); };
      hooks.locate = [&](const std::string& path, glm::vec2 offset) {
        return locate_element(engine_->world(), pointer_, path, offset);
      };
      script_->feed(engine_->time().time, pointer_, hooks);
    }
    if (autoplay_) autoplay_->drive(reporter_);
    pointer_.begin_frame();
    // Two captures at most, so the frame's callback fits std::function's own room and a frame
    // allocates nothing for it.
    const struct {
      bool drawn, shoot;
    } now{drawn,
          !options_.screenshot.empty() && (!options_.frames || frame + 1 == *options_.frames)};
    engine_->frame(kHeadlessFrame, [this, &now] {
      if (!now.drawn) return;
      draw();
      if (now.shoot && !renderer_->save_screenshot(options_.screenshot))
        engine::log_error("app: could not write the screenshot " + options_.screenshot);
      if (film_.is_open()) {
        glm::ivec2 size(0);
        if (renderer_->read_pixels(film_pixels_, size)) film_.add(film_pixels_, size);
      }
      if (window_) window_->swap();
    });
    reporter_.observe();
    if (after_frame) after_frame(reporter_);
    recorder_.frame_done(engine_->time().time);
    note_progress(frame);
    const auto frame_end = std::chrono::steady_clock::now();
    // Its list of frames grows for as long as the first seconds last, however many frames
    // they hold: kept only when the report is asked for.
    if (options_.startup_report)
      startup_.frame_done(
          std::chrono::duration<double, std::milli>(frame_end - frame_start_).count(),
          engine_->scenes().active());
    frame_start_ = frame_end;
    if (stop_after_run_ && reporter_.runs_ended() > 0) return 0;
    // Nothing can go on without the scene; a person at a window is told the same way.
    if (const std::string& why = engine_->scenes().failed(); !why.empty())
      return fail("cannot go on: " + why);
    if (const GameController* game = GameController::instance; game && game->no_level())
      return fail("no level could be loaded (see the log above); stopping");
    if (autoplay_ && autoplay_->finished()) return autoplay_->exit_code();
    // A replay stops at the game time its session stopped at, headless or in a window.
    if (replaying()) {
      if (engine_->time().time >= replay_end_ - 1e-9 && (!options_.frames)) return 0;
      return std::nullopt;
    }
    if (window_ && !autoplay_) return std::nullopt;  // a person plays until the window closes
    if (!options_.frames && script_ && script_->done() && !reporter_.run_under_way() && !autoplay_)
      return 0;
    if (!options_.frames && !script_ && !autoplay_) return 0;  // nothing drives a headless session
    return std::nullopt;
  }

  glm::ivec2 viewport() const {
    return window_ ? window_->drawable_size()
                   : glm::ivec2(pointer_.screen_width(), pointer_.screen_height());
  }

  /// The crash report names the map being played and how far the session went.
  void note_progress(long long frame) {
    char text[64];
    const int n =
        std::snprintf(text, sizeof text, "%.3f s, frame %lld", engine_->time().time, frame + 1);
    engine::set_crash_context("game time",
                              std::string_view(text, static_cast<size_t>(std::clamp(n, 0, 63))));
    const Holder* holder = Holder::instance;
    if (!holder || holder->player_data.realy_level == noted_map_) return;
    noted_map_ = holder->player_data.realy_level;
    engine::set_crash_context("map", std::to_string(noted_map_));
  }

  /// One line after run 1, every tenth run and the last: what the process holds, to see it stay
  /// flat once every map theme (and so every piece of music) has been met.
  void endurance_sample() {
    const int run = reporter_.runs_ended();
    const int last = options_.runs.value_or(1);
    if (run != 1 && run % 10 != 0 && run != last) return;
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
  FrameRecorder film_;  // --record-frames
  std::vector<std::uint8_t> film_pixels_;
  std::chrono::steady_clock::time_point frame_start_;
  FaultHook fault_;
  bool player_present_ = false;
  RecordingHeader header_;  // of this session's recording
  SessionRecorder recorder_;
  RecordingHeader replay_;  // of the recording played again
  double replay_end_ = 0.0;
  std::string temp_data_dir_;
  std::string notice_;  // shown over the game for a few seconds (the last session's crash)
  int noted_map_ = -1;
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
  o.record.clear();     // each flight keeps its own recording in its own throwaway folder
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
