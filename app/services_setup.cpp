#include "app/services_setup.h"

#include "app/options.h"
#include "platform/ads/local_ad_network.h"
#include "platform/analytics/analytics.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/vibration.h"
#include "platform/review/review_api.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_rumble.h"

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
  return true;
}

}  // namespace KestrelQuiverfall
