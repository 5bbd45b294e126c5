/*
 * Hands the engine its platform services, moving each out of `backends`. A null backend is
 * replaced by one made here, except HTTP and GIF, which are then not added. When the ad network
 * cannot be made, the services given before it stay in the engine and the later ones are not
 * added.
 */
#include "app/services_setup.h"

#include "app/options.h"
#include "app/paths.h"
#include "platform/ads/local_ad_network.h"
#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/review/review_api.h"
#include "platform/storage/data_folder.h"

namespace KestrelQuiverfall {

// "session-*" covers the recordings that next_session_recording() names; a new kind of file kept
// in the folder needs its entry here as well.
std::vector<std::string> reserved_data_files() {
  return {"prefs.sqlite*",  "analytics_device_id", "analytics.jsonl*", kGlyphCacheName,
          kGlyphCacheAside, "session-*",           "crash-*",          "crash_unannounced"};
}

bool install_services(engine::Engine& engine, const Options& options, const std::string& data_dir,
                      ServiceBackends backends, std::string& error) {
  if (!backends.audio) backends.audio = std::make_unique<engine::RecordingAudio>();
  engine.set_audio(std::move(backends.audio));

  engine.add_service(std::make_unique<engine::JsonLinesAnalytics>(data_dir + "/analytics.jsonl"));
  if (!backends.vibration) backends.vibration = std::make_unique<engine::RumbleVibration>();
  engine.add_service(std::move(backends.vibration));

  // Only an unset player_present falls back on the headless option; a set false counts as an
  // answer too.
  auto ads =
      engine::make_local_ad_network(engine, backends.player_present.value_or(!options.headless));
  if (!ads) return error = "ads: content/ads.json is broken (see above)", false;
  engine.add_service(std::move(ads));
  engine.add_service(std::make_unique<engine::RecordingReview>());

  // The cross-promotion: its downloads may be cached in the data folder, but never over the
  // files the program keeps there itself.
  if (!backends.data_folder)
    backends.data_folder = engine::open_local_data_folder(data_dir, reserved_data_files());
  // A folder the caller supplied is added as it came: only the one opened just above is given the
  // reserved names.
  engine.add_service(std::move(backends.data_folder));
  if (backends.http) engine.add_service(std::move(backends.http));
  if (backends.gif) engine.add_service(std::move(backends.gif));
  if (!backends.url_opener) backends.url_opener = std::make_unique<engine::RecordingUrlOpener>();
  engine.add_service(std::move(backends.url_opener));
  return true;
}

}  // namespace KestrelQuiverfall
