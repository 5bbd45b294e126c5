#include "app/services_setup.h"

#include "app/options.h"
#include "platform/ads/local_ad_network.h"
#include "platform/analytics/analytics.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/vibration.h"
#include "platform/review/review_api.h"

namespace KestrelQuiverfall {

bool install_services(engine::Engine& engine, const Options& options, const std::string& data_dir,
                      std::unique_ptr<engine::AudioBackend> audio,
                      std::unique_ptr<engine::Vibration> vibration, std::string& error) {
  if (!audio)
    audio = std::make_unique<engine::RecordingAudio>();  // silent, clips still known by name
  engine.set_audio(std::move(audio));

  engine.add_service(std::make_unique<engine::JsonLinesAnalytics>(data_dir + "/analytics.jsonl"));
  if (!vibration) vibration = std::make_unique<engine::RumbleVibration>();
  engine.add_service(std::move(vibration));

  auto ads = engine::make_local_ad_network(engine, !options.headless);
  if (!ads) return error = "ads: content/ads.json is broken (see above)", false;
  engine.add_service(std::move(ads));
  engine.add_service(std::make_unique<engine::RecordingReview>());
  return true;
}

}  // namespace KestrelQuiverfall
