#include "app/services_setup.h"

#include "app/options.h"
#include "platform/ads/local_ad_network.h"
#include "platform/analytics/analytics.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/url_opener.h"
#include "platform/device/vibration.h"
#include "platform/gif/giflib_decoder.h"
#include "platform/net/curl_http_client.h"
#include "platform/review/review_api.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_rumble.h"
#include "platform/sdl/sdl_url_opener.h"
#include "platform/storage/data_folder.h"

namespace KestrelQuiverfall {

bool install_services(engine::Engine& engine, const Options& options, const std::string& data_dir,
                      std::string& error) {
  std::unique_ptr<engine::AudioBackend> audio;
  if (!options.headless) audio = engine::open_sdl_audio();
  if (!audio)
    audio = std::make_unique<engine::RecordingAudio>();  // silent, clips still known by name
  engine.set_audio(std::move(audio));

  engine.add_service(std::make_unique<engine::JsonLinesAnalytics>(data_dir + "/analytics.jsonl"));
  engine.add_service(std::make_unique<engine::RumbleVibration>(
      options.headless ? nullptr : engine::open_sdl_rumble()));

  auto ads = engine::make_local_ad_network(engine, !options.headless);
  if (!ads) return error = "ads: content/ads.json is broken (see above)", false;
  engine.add_service(std::move(ads));
  engine.add_service(std::make_unique<engine::RecordingReview>());

  // The cross-promotion: its downloads may be cached in the data folder, but never over the
  // files the program keeps there itself.
  engine.add_service(engine::open_local_data_folder(
      data_dir, {"prefs.sqlite", "prefs.sqlite-journal", "prefs.sqlite-wal", "prefs.sqlite-shm",
                 "analytics_device_id", "analytics.jsonl"}));
  engine.add_service(engine::open_curl_http_client());
  engine.add_service(engine::make_giflib_decoder());
  if (options.headless)
    engine.add_service(std::make_unique<engine::RecordingUrlOpener>());
  else
    engine.add_service(engine::make_sdl_url_opener());
  return true;
}

}  // namespace KestrelQuiverfall
