// The browser build's program: the same game as app/app.cpp's desktop loop, on the page's
// canvas, with the browser's backends. The browser owns the loop: each animation frame calls
// frame() (emscripten_set_main_loop), nothing blocks. The page passes its URL's query as the
// command line (?autoplay&seed=3 is "--autoplay --seed 3"), so a run can be replayed exactly.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "app/autoplay.h"
#include "app/content_identity.h"
#include "app/game_registry.h"
#include "app/options.h"
#include "app/overlays.h"
#include "app/paths.h"
#include "app/run_reporter.h"
#include "app/script_input.h"
#include "app/services_setup.h"
#include "app/session_recording.h"
#include "app/ui_locate.h"
#include "data/const_app.h"
#include "data/holder.h"
#include "data/player_data.h"
#include "platform/ads/local_ad_network.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/gif/stb_gif_decoder.h"
#include "platform/input/pointer_input.h"
#include "platform/input/window_pointer.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/render_scale.h"
#include "platform/render/scene_draw.h"
#include "platform/render/warm_up.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_draw.h"
#include "platform/ui/ui_safe_area.h"
#include "platform/web/local_storage_store.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_cache_folder.h"
#include "platform/web/web_http_client.h"
#include "platform/web/web_late_content.h"
#include "platform/web/web_page.h"
#include "platform/web/web_url_opener.h"
#include "platform/web/web_vibration.h"
#include "run/game_controller.h"

// clang-format off
EM_JS(void, qf_page_status, (const char* text), {
  if (Module.setStatus) Module.setStatus(UTF8ToString(text));
});
EM_JS(void, qf_page_first_frame, (), {
  if (Module.onFirstFrame) Module.onFirstFrame();
});
// Frames drawn so far, for the page (and a test) to see the frame budget at work.
EM_JS(void, qf_page_drew, (), { Module.qfFramesDrawn = (Module.qfFramesDrawn || 0) + 1; });
EM_JS(int, qf_prefers_reduced_motion, (), {
  return window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
});
// The session's recording lives in the site's storage: the page has no folder that lasts.
EM_JS(void, qf_keep_session, (const char* path), {
  try {
    localStorage.setItem("quiverfall.session", FS.readFile(UTF8ToString(path), {encoding: "utf8"}));
  } catch (e) { console.warn("quiverfall: the recording does not fit the site's storage: " + e); }
});
// What the page's crash report names (web/index.html writes the report).
EM_JS(void, qf_crash_context, (const char* key, const char* value), {
  Module.qfCrashContext = Module.qfCrashContext || {};
  Module.qfCrashContext[UTF8ToString(key)] = UTF8ToString(value);
});
// 1 when an earlier session left a report nobody was told of; it is told now, once.
EM_JS(int, qf_take_crash_notice, (), {
  try {
    if (!localStorage.getItem("quiverfall.crash_unannounced")) return 0;
    localStorage.removeItem("quiverfall.crash_unannounced");
    return 1;
  } catch (e) { return 0; }
});
// A recording the page fetched for ?replay=URL (web/index.html), copied into `out`.
EM_JS(int, qf_replay_size, (), {
  return Module.qfReplayText ? lengthBytesUTF8(Module.qfReplayText) + 1 : 0;
});
EM_JS(void, qf_replay_copy, (char* out, int size), {
  stringToUTF8(Module.qfReplayText, out, size);
});
// clang-format on

namespace KestrelQuiverfall {
namespace {

constexpr double kFixedFrame = 1.0 / 60.0;
// Menus where nothing moves draw at most 30 times a second (a little early is still on time).
constexpr double kRestFrame = 1.0 / 30.0 - 0.004;
constexpr const char* kContent = "/content";
// The analytics log has no lasting home in a page; it lives in memory for the session.
constexpr const char* kDataDir = "/data";
// The promotion pictures' cache, kept in IndexedDB by the page.
constexpr const char* kCacheDir = "/cache";
constexpr const char* kLateList = "/late_files.json";
constexpr int kReplayStepsPerFrame = 8;
constexpr const char* kSessionFile = "/data/session.txt";
constexpr const char* kReplayFile = "/data/replay.txt";

class WebApp {
 public:
  explicit WebApp(Options options) : options_(std::move(options)), pointer_(1, 1) {}

  /// Everything up to the first frame; false (after telling the page) when the game cannot run.
  bool start() {
    engine::set_log_verbose(options_.verbose);
    std::string error;
    if (options_.headless || !options_.script.empty() || !options_.screenshot.empty() ||
        !options_.data_dir.empty() || !options_.content_dir.empty() || !options_.record.empty())
      return fail(
          "--headless, --script, --record, --screenshot, --data-dir and --content are for the "
          "desktop program");
    if (!ensure_dir(kDataDir, error)) return fail(error);
    if (!options_.replay.empty() && !open_replay(error)) return fail(error);

    engine::EngineConfig config;
    config.content_root = kContent;
    config.seed = options_.seed;
    engine_ = std::make_unique<engine::Engine>(config);
    register_game_components(engine_->registry());

    const std::string record_key = PlayerData().pref_key();
    std::unique_ptr<engine::PreferenceStore> store;
    if (replaying()) {
      // A replay plays on a copy of its starting record, never on the player's.
      store = std::make_unique<engine::MemoryPreferenceStore>();
      if (replay_.has_record) store->set_string(record_key, replay_.record);
    } else {
      store = engine::open_local_storage_store("quiverfall.", &error);
      if (store)
        if (std::optional<std::string> text = store->get_string(record_key)) {
          header_.has_record = true;
          header_.record = *text;
        }
    }
    if (!store) {
      // The game still plays, and says that the record lasts only as long as the page.
      engine::log_warning(error + "; the record is kept only until the page closes");
      store = std::make_unique<engine::SessionOnlyStore>(error);
    }
    engine_->set_prefs(std::move(store));
    // Before the start scene: the holder counts the maps, and most are still to come.
    engine_->add_service(engine::open_web_late_content(kLateList));
    ServiceBackends backends;
    backends.audio = engine::open_web_audio();
    backends.vibration = std::make_unique<engine::WebVibration>();
    backends.http = engine::open_web_http_client();
    backends.gif = engine::make_stb_gif_decoder();
    backends.url_opener = std::make_unique<engine::WebUrlOpener>();
    if (!ensure_dir(kCacheDir, error)) return fail(error);
    backends.data_folder = engine::open_web_cache_folder(kCacheDir, reserved_data_files());
    // A replay's ad breaks behave as they did where it was recorded.
    player_present_ = replaying() ? replay_.player_present : true;
    backends.player_present = player_present_;
    if (!install_services(*engine_, options_, kDataDir, std::move(backends), error))
      return fail(error);
    engine_->set_pointer(&pointer_);
    if (!options_.safe_area.empty()) {
      engine::UiInsets insets;
      if (!engine::parse_ui_insets(options_.safe_area, insets, error)) return fail(error);
      engine::ui_set_insets(*engine_, insets);
    }

    if (!page_.open()) return fail("this browser has no WebGL2");
    engine::GlRendererOptions gl;
    gl.content_root = kContent;
    gl.gles = true;
    renderer_ = engine::create_gl_renderer(gl);
    if (!renderer_) return fail("cannot draw on the page (see the render: line above)");
    if (replaying())
      pointer_.resize(replay_.width, replay_.height);
    else
      pointer_.resize(page_.drawable_size().x, page_.drawable_size().y);
    engine_->set_renderer(renderer_.get());
    painter_ = std::make_unique<engine::UiPainter>(*renderer_);

    if (!engine_->scenes().load_now("Start", &error)) return fail(error);
    if (options_.level) {
      if (Holder* holder = Holder::instance) {
        if (*options_.level >= holder->all_)
          return fail("level " + std::to_string(*options_.level) + ": there is no such map");
        holder->player_data.realy_level = *options_.level;
      }
    }
    if (Holder* holder = Holder::instance)
      // One line a test (and a curious player) can read: what the saved record says.
      std::cout << "quiverfall: record: levels won " << holder->player_data.default_model_level
                << ", coins " << holder->player_data.coin << std::endl;
    if (options_.autoplay) autoplay_ = std::make_unique<Autoplayer>(*engine_, pointer_, options_);
    if (replaying()) {
      reporter_.on_end = [this](const RunEnd&) {
        std::cerr << "replay: run ended at frame " << engine_->time().frame << std::endl;
      };
    } else {
      start_recording();
    }
    qf_crash_context("version", QF_VERSION);
    qf_crash_context("seed", std::to_string(options_.seed).c_str());
    if (qf_take_crash_notice()) {
      std::cerr << "quiverfall: the last session ended unexpectedly; its report is in this "
                   "site's storage (quiverfall.crash)"
                << std::endl;
      notice_ = "The last session ended unexpectedly.\nIts report is kept in this site's storage.";
    }
    record_key_ = record_key;
    last_ = std::chrono::steady_clock::now();
    qf_page_status("");
    return true;
  }

  void frame() {
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    // Nothing moves: the animation frame passes undrawn, and its input waits for the next one.
    const bool still = at_rest();
    if (!paused_ && still && elapsed < kRestFrame) {
      drew_last_ = false;
      return;
    }
    pump_events();
    last_ = now;
    if (paused_ || over_) {
      drew_last_ = false;
      return;
    }
    // Only frames drawn back to back at full rate tell whether the display keeps up.
    if (drew_last_ && !still && scaler_.observe(elapsed)) {
      page_.set_render_ratio(scaler_.ratio());
      engine::log_info("window: drawing at " + std::to_string(scaler_.ratio()).substr(0, 4) +
                       " pixels per CSS pixel");
    }
    drew_last_ = !still;
    if (paused_ || over_) return;
    // Every session steps 1/60 s a frame, like the desktop's, so that the same seed and input
    // play the same run in the browser and on the desktop, and a recording plays again. A slow
    // device catches up with several steps per drawn frame (a few at most, so that it never
    // stalls).
    behind_ = std::min(behind_ + elapsed, 4 * kFixedFrame);
    int steps = std::max(1, static_cast<int>(behind_ / kFixedFrame));
    behind_ = std::max(0.0, behind_ - steps * kFixedFrame);
    // A replay need not keep to the clock: it plays as fast as the page draws, several steps a
    // drawn frame (its steps are the recorded ones whatever their pace).
    if (replaying()) steps = kReplayStepsPerFrame;
    for (int i = 0; i < steps; ++i) {
      if (options_.frames && frame_ >= *options_.frames) return;
      if (script_) {
        ScriptHooks hooks;
        if (player_present_)
          hooks.takes_tap = [&](float x, float y) {
            return ad_break_takes_tap(*engine_, *renderer_, {x, y}, page_.drawable_size());
          };
        hooks.back = [&] { close_top_panel(); };
        hooks.locate = [&](const std::string& path, glm::vec2 offset) {
          return locate_element(engine_->world(), pointer_, path, offset);
        };
        script_->feed(engine_->time().time, pointer_, hooks);
      }
      if (autoplay_ && !autoplay_->finished()) autoplay_->drive(reporter_);
      step(kFixedFrame, i + 1 == steps);
      if (replaying() && engine_->time().time >= replay_end_ - 1e-9) {
        finish_replay();
        return;
      }
    }
    // Into the site's storage at most once a second, and only when it grew.
    if (recorder_.is_open() && engine_->time().real_time - kept_at_ >= 1.0) {
      kept_at_ = engine_->time().real_time;
      qf_keep_session(kSessionFile);
    }
  }

 private:
  bool replaying() const { return !options_.replay.empty(); }

  /// The page fetched the recording (?replay=URL); its header sets the seed and the screen.
  bool open_replay(std::string& error) {
    const int size = qf_replay_size();
    if (size <= 0) return error = "replay: the page has no recording to play", false;
    std::vector<char> text(static_cast<size_t>(size));
    qf_replay_copy(text.data(), size);
    std::ofstream(kReplayFile, std::ios::binary).write(text.data(), size - 1);
    if (!read_recording_header(kReplayFile, replay_, error)) return false;
    std::vector<PointerEvent> events;
    if (!load_pointer_script(kReplayFile, events, error)) return false;
    script_.emplace(std::move(events), true);
    replay_end_ = recording_end_time(kReplayFile);
    options_.seed = replay_.seed;
    options_.level = replay_.level;
    return true;
  }

  void start_recording() {
    header_.version = QF_VERSION;
    header_.seed = options_.seed;
    header_.width = pointer_.screen_width();
    header_.height = pointer_.screen_height();
    header_.content = content_identity(kContent);
    header_.player_present = true;
    header_.level = options_.level;
    std::string error;
    if (!recorder_.open(kSessionFile, header_, error)) {
      engine::log_warning("app: " + error + "; this session is not recorded");
      return;
    }
    qf_crash_context("recording", "quiverfall.session");
    pointer_.watcher = [this](engine::ScriptedPointer::Action action, float x, float y) {
      record(action == engine::ScriptedPointer::Action::Down   ? PointerEvent::Action::Down
             : action == engine::ScriptedPointer::Action::Move ? PointerEvent::Action::Move
                                                               : PointerEvent::Action::Up,
             {x, y});
    };
  }

  void record(PointerEvent::Action action, glm::vec2 at = {}) {
    PointerEvent e;
    e.time = engine_->time().time;
    e.action = action;
    e.x = at.x;
    e.y = at.y;
    recorder_.add(e);
  }

  void finish_replay() {
    over_ = true;
    std::cout << final_record_line(engine_->prefs()->get_string(record_key_)) << std::endl;
    qf_page_status("");
  }

  bool close_top_panel() {
    if (auto* ads = engine_->service<engine::LocalAdNetwork>(); ads && ads->showing()) {
      ads->close_pressed();
      return true;
    }
    return close_open_panel(*engine_);
  }

  void step(double dt, bool drawn) {
    pointer_.begin_frame();
    if (drawn)
      engine_->frame(dt, [&] { draw(); });
    else
      engine_->frame(dt);
    reporter_.observe();
    recorder_.frame_done(engine_->time().time);
    if (const Holder* holder = Holder::instance;
        holder && holder->player_data.realy_level != map_) {
      map_ = holder->player_data.realy_level;
      qf_crash_context("map", std::to_string(map_).c_str());
    }
    ++frame_;
  }

  /// A menu or panel where nothing moves: no run, no finger down, no tween, no video.
  bool at_rest() const {
    if (autoplay_ || options_.frames || page_.touch_down || page_.pointer_down) return false;
    if (engine_->tweens().moving() > 0) return false;
    if (const GameController* game = GameController::instance;
        game && (game->is_gaming || game->run_starting()))
      return false;
    const auto* ads = engine_->service<engine::LocalAdNetwork>();
    return !(ads && ads->showing());
  }

  void pump_events() {
    engine::WindowEvent event;
    // The page's insets, unless the address gave them (?safe-area=T,R,B,L).
    if (options_.safe_area.empty()) {
      const glm::vec4 in = page_.safe_insets();
      engine::ui_set_insets(*engine_, {in[0], in[1], in[2], in[3]});
    }
    while (page_.poll(event)) {
      // A replay plays its own input.
      if (replaying() && (event.type == engine::WindowEvent::PointerDown ||
                          event.type == engine::WindowEvent::PointerMove ||
                          event.type == engine::WindowEvent::PointerUp ||
                          event.type == engine::WindowEvent::KeyEscape ||
                          event.type == engine::WindowEvent::Resized))
        continue;
      if (event.type == engine::WindowEvent::PointerDown &&
          ad_break_takes_tap(*engine_, *renderer_, event.position, page_.drawable_size())) {
        record(PointerEvent::Action::Down, event.position);
        continue;
      }
      if (event.type == engine::WindowEvent::Resized)
        recorder_.note("the page was resized to " + std::to_string(event.size.x) + "x" +
                       std::to_string(event.size.y) + ": a replay keeps the first size");
      if (engine::route_pointer_event(event, pointer_)) continue;
      switch (event.type) {
        case engine::WindowEvent::KeyEscape:
          record(PointerEvent::Action::Back);
          close_top_panel();
          break;
        case engine::WindowEvent::Paused:
          // A hidden tab stops: no frames, no game time, and the game hears it went away.
          paused_ = true;
          engine_->set_paused(true);
          break;
        case engine::WindowEvent::Resumed:
          paused_ = false;
          last_ = std::chrono::steady_clock::now();
          engine_->set_paused(false);
          break;
        default:
          break;
      }
    }
  }

  void draw() {
    const glm::ivec2 viewport = page_.drawable_size();
    // Once the first frame is up, as on the desktop: a phone's driver may compile a shader for
    // each state on first use, and that belongs on the start screen, not in the game's first frame.
    if (!warmed_up_ && engine_->time().frame > 0) {
      engine::draw_warm_up_frame(*renderer_, viewport);
      warmed_up_ = true;
    }
    drawer_.begin_and_draw(engine_->world(), *renderer_, viewport);
    painter_->draw(*engine_, viewport.x, viewport.y);
    draw_ad_break(*engine_, *renderer_);
    if (!notice_.empty() && engine_->time().real_time < 8.0) draw_notice(*renderer_, notice_);
    renderer_->end_frame();
    qf_page_drew();
    if (!first_frame_done_) {
      first_frame_done_ = true;
      // One line a test can time; then the rest of the content may use the network.
      std::cout << "quiverfall: first frame at " << static_cast<long long>(emscripten_get_now())
                << " ms" << std::endl;
      engine::WebLateContent::start_fetching();
      qf_page_first_frame();
    }
  }

  bool fail(const std::string& message) {
    std::cerr << "quiverfall: " << message << "\n";
    qf_page_status(("Quiverfall cannot start: " + message).c_str());
    return false;
  }

  Options options_;
  engine::ScriptedPointer pointer_;
  engine::WebPage page_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::Renderer> renderer_;
  std::unique_ptr<engine::UiPainter> painter_;
  engine::SceneDrawer drawer_;
  bool warmed_up_ = false;
  bool first_frame_done_ = false;
  engine::RenderScaler scaler_;
  bool drew_last_ = false;  // the previous animation frame was drawn at full rate
  std::unique_ptr<Autoplayer> autoplay_;
  RunReporter reporter_;
  std::chrono::steady_clock::time_point last_;
  long long frame_ = 0;
  double behind_ = 0.0;  // real time not yet stepped
  bool paused_ = false;
  std::optional<PointerScript> script_;  // a replay's input
  RecordingHeader header_;
  SessionRecorder recorder_;
  RecordingHeader replay_;
  double replay_end_ = 0.0;
  bool over_ = false;  // a replay that reached its end
  bool player_present_ = true;
  double kept_at_ = 0.0;
  std::string record_key_;
  std::string notice_;
  int map_ = -1;
};

std::unique_ptr<WebApp> app;

void run_frame(void*) { app->frame(); }

}  // namespace
}  // namespace KestrelQuiverfall

int main(int argc, char** argv) {
  using namespace KestrelQuiverfall;
  std::string error;
  auto options = parse_options(argc, argv, error);
  if (!options) {
    std::cerr << "quiverfall: " << error << "\n";
    qf_page_status(("Quiverfall: " + error).c_str());
    return 2;
  }
  if (qf_prefers_reduced_motion()) ConstApp::prefer_reduced_motion();
  app = std::make_unique<WebApp>(*options);
  if (!app->start()) return 1;
  // The app lives on past main: the browser calls run_frame at each animation frame.
  emscripten_set_main_loop_arg(run_frame, nullptr, 0, false);
  return 0;
}
