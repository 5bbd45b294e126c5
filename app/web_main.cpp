// The browser build's program: the same game as app/app.cpp's desktop loop, on the page's
// canvas, with the browser's backends. The browser owns the loop: each animation frame calls
// frame() (emscripten_set_main_loop), nothing blocks. The page passes its URL's query as the
// command line (?autoplay&seed=3 is "--autoplay --seed 3"), so a run can be replayed exactly.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>

#include "app/autoplay.h"
#include "app/game_registry.h"
#include "app/options.h"
#include "app/overlays.h"
#include "app/paths.h"
#include "app/run_reporter.h"
#include "app/services_setup.h"
#include "data/holder.h"
#include "platform/ads/local_ad_network.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/pointer_input.h"
#include "platform/input/window_pointer.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/scene_draw.h"
#include "platform/render/warm_up.h"
#include "platform/ui/ui_draw.h"
#include "platform/ui/ui_safe_area.h"
#include "platform/web/local_storage_store.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_page.h"
#include "platform/web/web_vibration.h"

// clang-format off
EM_JS(void, qf_page_status, (const char* text), {
  if (Module.setStatus) Module.setStatus(UTF8ToString(text));
});
// clang-format on

namespace KestrelQuiverfall {
namespace {

constexpr double kFixedFrame = 1.0 / 60.0;
constexpr const char* kContent = "/content";
// The analytics log has no lasting home in a page; it lives in memory for the session.
constexpr const char* kDataDir = "/data";

class WebApp {
 public:
  explicit WebApp(Options options) : options_(std::move(options)), pointer_(1, 1) {}

  /// Everything up to the first frame; false (after telling the page) when the game cannot run.
  bool start() {
    engine::set_log_verbose(options_.verbose);
    std::string error;
    if (options_.headless || !options_.script.empty() || !options_.screenshot.empty() ||
        !options_.data_dir.empty() || !options_.content_dir.empty())
      return fail(
          "--headless, --script, --screenshot, --data-dir and --content are for the "
          "desktop program");
    if (!ensure_dir(kDataDir, error)) return fail(error);

    engine::EngineConfig config;
    config.content_root = kContent;
    config.seed = options_.seed;
    engine_ = std::make_unique<engine::Engine>(config);
    register_game_components(engine_->registry());

    auto store = engine::open_local_storage_store("quiverfall.", &error);
    if (!store) {
      // The game still plays; the record lasts only as long as the page.
      engine::log_warning(error + "; the record is kept only until the page closes");
      store = std::make_unique<engine::MemoryPreferenceStore>();
    }
    engine_->set_prefs(std::move(store));
    ServiceBackends backends;
    backends.audio = engine::open_web_audio();
    backends.vibration = std::make_unique<engine::WebVibration>();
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
    last_ = std::chrono::steady_clock::now();
    qf_page_status("");
    return true;
  }

  void frame() {
    pump_events();
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    if (paused_) return;
    if (!autoplay_ && !options_.frames) {
      step(elapsed, true);
      return;
    }
    // An autoplayed or counted session steps 1/60 s a frame, like the desktop's headless runs, so
    // that the same seed plays the same run in the browser and on the desktop. A slow device
    // catches up with several steps per drawn frame (a few at most, so that it never stalls).
    behind_ = std::min(behind_ + elapsed, 4 * kFixedFrame);
    int steps = std::max(1, static_cast<int>(behind_ / kFixedFrame));
    behind_ = std::max(0.0, behind_ - steps * kFixedFrame);
    for (int i = 0; i < steps; ++i) {
      if (options_.frames && frame_ >= *options_.frames) return;
      if (autoplay_ && !autoplay_->finished()) autoplay_->drive(reporter_);
      step(kFixedFrame, i + 1 == steps);
    }
  }

 private:
  void step(double dt, bool drawn) {
    pointer_.begin_frame();
    if (drawn)
      engine_->frame(dt, [&] { draw(); });
    else
      engine_->frame(dt);
    reporter_.observe();
    ++frame_;
  }

  void pump_events() {
    engine::WindowEvent event;
    // The page's insets, unless the address gave them (?safe-area=T,R,B,L).
    if (options_.safe_area.empty()) {
      const glm::vec4 in = page_.safe_insets();
      engine::ui_set_insets(*engine_, {in[0], in[1], in[2], in[3]});
    }
    while (page_.poll(event)) {
      if (event.type == engine::WindowEvent::PointerDown &&
          ad_break_takes_tap(*engine_, *renderer_, event.position, page_.drawable_size()))
        continue;
      if (engine::route_pointer_event(event, pointer_)) continue;
      switch (event.type) {
        case engine::WindowEvent::KeyEscape:
          if (auto* ads = engine_->service<engine::LocalAdNetwork>(); ads && ads->showing())
            ads->close_pressed();
          else
            close_open_panel(*engine_);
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
    renderer_->end_frame();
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
  std::unique_ptr<Autoplayer> autoplay_;
  RunReporter reporter_;
  std::chrono::steady_clock::time_point last_;
  long long frame_ = 0;
  double behind_ = 0.0;  // real time not yet stepped, in a fixed-step session
  bool paused_ = false;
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
  app = std::make_unique<WebApp>(*options);
  if (!app->start()) return 1;
  // The app lives on past main: the browser calls run_frame at each animation frame.
  emscripten_set_main_loop_arg(run_frame, nullptr, 0, false);
  return 0;
}
