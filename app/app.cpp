#include "app/app.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "app/autoplay.h"
#include "app/game_registry.h"
#include "app/options.h"
#include "app/paths.h"
#include "app/run_reporter.h"
#include "app/script_input.h"
#include "app/services_setup.h"
#include "data/holder.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/pointer_input.h"
#include "platform/prefs/preference_store.h"
#include "run/game_controller.h"

namespace KestrelQuiverfall {
namespace {

constexpr double kHeadlessFrame = 1.0 / 60.0;

class App {
 public:
  explicit App(Options options) : options_(std::move(options)), pointer_(options_.screen_width, options_.screen_height) {}

  int run(const char* argv0) {
    engine::set_log_verbose(options_.verbose);
    std::string error;
    const std::string content = find_content_dir(options_.content_dir, argv0);
    if (content.empty()) return fail("no content folder found (give --content DIR)");
    const std::string data_dir = options_.data_dir.empty() ? default_data_dir() : options_.data_dir;
    if (!ensure_dir(data_dir, error)) return fail(error);

    engine::EngineConfig config;
    config.content_root = content;
    config.seed = options_.seed;
    engine_ = std::make_unique<engine::Engine>(config);
    register_game_components(engine_->registry());

    auto store = engine::open_sqlite_store(data_dir + "/prefs.sqlite", &error);
    if (!store) return fail(error);
    engine_->set_prefs(std::move(store));
    if (!install_services(*engine_, options_, data_dir, error)) return fail(error);
    engine_->set_pointer(&pointer_);

    if (!options_.script.empty()) {
      std::vector<PointerEvent> events;
      if (!load_pointer_script(options_.script, events, error)) return usage_fail(error);
      script_.emplace(std::move(events));
    }

    if (!engine_->scenes().load_now("Start", &error)) return fail(error);
    if (options_.level) {
      if (Holder* holder = Holder::instance) holder->player_data.realy_level = *options_.level;
    }
    if (options_.autoplay) autoplay_ = std::make_unique<Autoplayer>(*engine_, pointer_, options_);

    return loop();
  }

 private:
  int loop() {
    long long frame = 0;
    for (;;) {
      if (options_.frames && frame >= *options_.frames) break;
      const double game_time = engine_->time().time;
      if (script_) script_->feed(game_time, pointer_);
      if (autoplay_) autoplay_->drive();
      pointer_.begin_frame();
      engine_->frame(kHeadlessFrame);
      reporter_.observe();
      ++frame;
      if (autoplay_ && autoplay_->finished(reporter_)) break;
      if (!options_.frames && script_ && script_->done() && !reporter_.run_under_way() && !autoplay_) break;
      if (!options_.frames && !script_ && !autoplay_) break;  // nothing to drive a headless session
    }
    if (autoplay_) return autoplay_->exit_code();
    return 0;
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
  std::unique_ptr<engine::Engine> engine_;
  std::optional<PointerScript> script_;
  std::unique_ptr<Autoplayer> autoplay_;
  RunReporter reporter_;
};

}  // namespace

int run_app(int argc, char** argv) {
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
  return App(*options).run(argc > 0 ? argv[0] : nullptr);
}

}  // namespace KestrelQuiverfall
