#include "services/register_services.h"

#include "platform/core/registry.h"
#include "services/ads/iron_manager.h"
#include "services/ads/show_interstitial_script.h"
#include "services/ads/show_rewarded_video_script.h"
#include "services/analytics/td_scenes.h"
#include "services/review/google_in_app_review.h"
#include "services/vibration/jni_android.h"

namespace KestrelQuiverfall {

void register_services_components(engine::Registry& registry) {
  // Buttons placed in content bind to these by name ("IronManager.MoreGameClick").
  registry.add<IronManager>("IronManager")
      .handler("MoreGameClick", &IronManager::MoreGameClick)
      .handler("AppraiseClick", &IronManager::AppraiseClick)
      .handler("OpenReview", &IronManager::OpenReview);
  registry.add<ShowRewardedVideoScript>("ShowRewardedVideoScript");
  registry.add<ShowInterstitialScript>("ShowInterstitialScript");
  registry.add<::TdScenes>("TdScenes");
  registry.add<::JniAndroid>("JniAndroid");
  registry.add<GoogleInAppReview>("GoogleInAppReview")
      .handler("OpenReview", &GoogleInAppReview::OpenReview);
}

}  // namespace KestrelQuiverfall
