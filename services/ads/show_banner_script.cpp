/*
 * Connects one static function to each banner event of the network, each of which writes a debug
 * line and changes no state. Nothing has to be created or kept alive for them.
 */
#include "services/ads/show_banner_script.h"

#include "platform/core/log.h"

// No connection handles are kept: the handlers are static and use no object, so they may stay
// connected for as long as the network exists.
void ShowBannerScript::Init(engine::AdMediation& sdk) {
  auto& ev = sdk.banner_events();
  ev.loaded.connect_for_life(&BannerAdLoadedEvent);
  ev.load_failed.connect_for_life(&BannerAdLoadFailedEvent);
  ev.clicked.connect_for_life(&BannerAdClickedEvent);
  ev.screen_presented.connect_for_life(&BannerAdScreenPresentedEvent);
  ev.screen_dismissed.connect_for_life(&BannerAdScreenDismissedEvent);
  ev.left_application.connect_for_life(&BannerAdLeftApplicationEvent);
  engine::log_debug("ads: banner handlers registered");
}

void ShowBannerScript::BannerAdLoadedEvent() { engine::log_debug("ads: banner loaded"); }
void ShowBannerScript::BannerAdLoadFailedEvent(const engine::AdError& error) {
  engine::log_debug("ads: banner load failed: code " + std::to_string(error.code) + ", " +
                    error.description);
}
void ShowBannerScript::BannerAdClickedEvent() { engine::log_debug("ads: banner clicked"); }
void ShowBannerScript::BannerAdScreenPresentedEvent() {
  engine::log_debug("ads: banner screen presented");
}
void ShowBannerScript::BannerAdScreenDismissedEvent() {
  engine::log_debug("ads: banner screen dismissed");
}
void ShowBannerScript::BannerAdLeftApplicationEvent() {
  engine::log_debug("ads: banner left the application");
}
