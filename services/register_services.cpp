/*
 * Tells the registry which component types exist and which of their fields and methods can be
 * reached by name. Each add() ties a string to a type, and the calls chained to it attach named
 * members to that same type. The strings are separate from the C++ names, so renaming a member
 * here does not change what content has to write.
 */
#include "services/register_services.h"

#include "platform/core/registry.h"
#include "platform/ui/ui.h"
#include "services/about/about_co.h"
#include "services/about/touch_co.h"
#include "services/ads/iron_manager.h"
#include "services/ads/show_interstitial_script.h"
#include "services/ads/show_rewarded_video_script.h"
#include "services/analytics/td_scenes.h"
#include "services/promo/gif_net.h"
#include "services/promo/gif_player.h"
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
  // The leading :: looks the class up in the global namespace, whatever KestrelQuiverfall
  // declares.
  registry.add<::TdScenes>("TdScenes");
  registry.add<::JniAndroid>("JniAndroid");
  // IronManager has an OpenReview handler too; the component name in front of the dot keeps the
  // two bindings apart.
  registry.add<GoogleInAppReview>("GoogleInAppReview")
      .handler("OpenReview", &GoogleInAppReview::OpenReview);
  registry.add<::GifNet>("GifNet");
  // GifPlayer never assigns these two fields itself; its frames and timing are built at run time
  // and stay unregistered.
  registry.add<::GifPlayer>("GifPlayer")
      .field("Index", &GifPlayer::Index)
      .field("DisplayOnImage", &GifPlayer::DisplayOnImage)
      .handler("OnClick", &GifPlayer::OnClick);
  registry.add<::TouchCo>("TouchCo")
      .field("_aboutPrefab", &TouchCo::_aboutPrefab)
      .handler("TouchDown", &TouchCo::TouchDown);
  registry.add<::AboutCo>("AboutCo")
      .field("_verText", &AboutCo::_verText)
      .handler("onClickBtn", &AboutCo::onClickBtn);
}

}  // namespace KestrelQuiverfall
