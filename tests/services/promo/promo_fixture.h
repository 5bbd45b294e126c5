#pragma once
// The game's engine with the real cross-promotion backends: the curl HTTP client against a
// fixture server on 127.0.0.1, the giflib decoder, a data folder inside a fresh temporary
// folder and the SQLite preference store beside it (so that a second "launch" sees the first
// one's cache). URL opener, analytics and review record what they were asked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "data/const_app.h"
#include "platform/analytics/analytics.h"
#include "platform/core/world.h"
#include "platform/device/url_opener.h"
#include "platform/gif/giflib_decoder.h"
#include "platform/net/curl_http_client.h"
#include "platform/prefs/preference_store.h"
#include "platform/review/review_api.h"
#include "platform/storage/data_folder.h"
#include "platform/ui/ui.h"
#include "services/ads/iron_manager.h"
#include "services/promo/gif_net.h"
#include "services/promo/gif_player.h"
#include "services/promo/promo_settings.h"
#include "support/fixture_http_server.h"
#include "support/game_fixture.h"
#include "support/gif_fixtures.h"
#include "support/hang_guard.h"
#include "support/log_capture.h"

namespace qf_test {

namespace fs = std::filesystem;

inline const std::string kFeedPath = "/googleAd/DaruVoze/DaruVoze.php?gamename=mushanpolan";
inline const std::string kImagePath = "/googleAd/DaruVoze/";

/// One launch of the game with the promotion services.
struct PromoLaunch {
  PromoLaunch(const fs::path& data_dir, const std::string& base_url) {
    setenv("QUIVERFALL_CROSS_PROMOTION_BASE_URL", base_url.c_str(), 1);
    ConstApp::load(game.engine().content_root());
    std::string error;
    auto store = engine::open_sqlite_store((data_dir / "prefs.sqlite").string(), &error);
    prefs = store.get();
    game.eng->set_prefs(std::move(store));
    engine::Engine& e = game.engine();
    folder = &e.add_service(
        engine::open_local_data_folder(data_dir.string(), {"prefs.sqlite", "analytics.jsonl"}));
    e.add_service(engine::open_curl_http_client());
    e.add_service(engine::make_giflib_decoder());
    opener = &e.add_service(std::make_unique<engine::RecordingUrlOpener>());
    analytics = &e.add_service(std::make_unique<engine::RecordingAnalytics>());
    e.add_service(std::make_unique<engine::RecordingReview>());

    engine::World& w = e.world();
    more = &w.create_object("More").add_component<engine::UiButton>();
    rate = &w.create_object("Share").add_component<engine::UiButton>();
    for (int i = 0; i < 2; ++i) {
      engine::GameObject& o = w.create_object("PromoGame" + std::to_string(i));
      auto& image = o.add_component<engine::UiImage>();
      o.add_component<engine::UiButton>();
      auto& player = o.add_component<GifPlayer>();
      player.Index = i;
      player.DisplayOnImage = &image;
      players[i] = &player;
      images[i] = &image;
    }
  }
  ~PromoLaunch() { unsetenv("QUIVERFALL_CROSS_PROMOTION_BASE_URL"); }

  IronManager& start() {
    IronManager* iron = IronManager::Instance(game.engine());
    iron->Init();
    iron->SetTowButton(more, rate);
    return *iron;
  }

  /// Steps frames (with the worker thread really working) until `done` holds, or until a hang
  /// guard of minutes passes.
  template <class Pred>
  bool run_until(Pred done) {
    const auto deadline = qf_test::hang_deadline(std::chrono::minutes(2));
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      game.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  bool images_ready() { return GifNet::instance && GifNet::instance->GifLoaded; }

  LogCapture log;
  GameFixture game;
  engine::PreferenceStore* prefs = nullptr;
  engine::DataFolder* folder = nullptr;
  engine::RecordingUrlOpener* opener = nullptr;
  engine::RecordingAnalytics* analytics = nullptr;
  engine::UiButton* more = nullptr;
  engine::UiButton* rate = nullptr;
  GifPlayer* players[2] = {};
  engine::UiImage* images[2] = {};
};

/// A fresh temporary folder holding the data folder, so that a test can check nothing was
/// written beside it.
struct TempArea {
  TempArea() {
    root = fs::temp_directory_path() /
           ("qf_promo_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    fs::remove_all(root);
    data = root / "data";
    fs::create_directories(data);
  }
  ~TempArea() { fs::remove_all(root); }
  /// Everything under root that is not inside the data folder.
  std::vector<std::string> outside_data() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.path() != data && e.path().parent_path() != data) out.push_back(e.path().string());
    return out;
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
  fs::path root, data;
};

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace qf_test
