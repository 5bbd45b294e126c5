#pragma once
// The one process-wide facade to the outside services: starts analytics and the ad network at
// launch, shows rewarded videos under the reward contract, opens the offerwall, asks for the
// review prompt, wires the more-games and rate buttons, and passes pause/resume to the network.
//
// The reward contract the screens rely on:
//  - the callback runs when the network reports the reward earned, and only then;
//  - each request pays at most once: a second reward event, or a reward of a video shown for
//    a request that was given up or replaced, pays nothing;
//  - while a video is open (told to show and not yet closed), a new request is refused: a second
//    tap can never start a second video or take over the reward of the first;
//  - no video: one retry 6 s of game time later, then the request lapses silently; a newer
//    request meanwhile replaces it.
// Callers keep the RewardClaim they get back to ask whether a reward is still on its way, and
// withdraw it when the reward is settled another way (the plain claim of the success screen).
#include <functional>
#include <memory>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/sequence.h"
#include "services/ads/daru_voze_info.h"
#include "services/ads/reward_claim.h"

namespace engine {
class AdMediation;
class Engine;
class UiButton;
}  // namespace engine

class ShowRewardedVideoScript;
class TdScenes;

class IronManager : public engine::Component {
 public:
  static IronManager* instance;
  /// The facade, created on first use: a live IronManager anywhere, else one added to the
  /// scene object named "IronManager", else a new object of that name (both kept across loads).
  static IronManager* Instance(engine::Engine& engine);
  /// The facade if it exists, else nullptr (for callers with no engine at hand).
  static IronManager* Instance() { return instance; }

  /// Version text shown by the about panel: the program's own (the build sets QF_VERSION).
  const std::string sdkVer = "v" QF_VERSION;
  bool isInit = false;
  /// The ad network's application key (a credential: never logged in full).
  std::string appKey;
  engine::Ref<engine::UiButton> btnMoreGame;
  engine::Ref<engine::UiButton> btnAppraise;

  /// Starts analytics, the ad network and the ad scripts once per process, then the
  /// cross-promotion fetch.
  void Init();
  void onApplicationPause(bool isPaused);
  /// Shows a rewarded video; `_callback` runs once when the reward is earned. Refused (an empty
  /// claim, the callback never runs) while another video is open.
  RewardClaim showVideo(CallBackHandler _callback);
  /// The same, but the callback is dropped once `owner`'s object is destroyed, so a screen
  /// that goes away can never be called back.
  RewardClaim showVideo(const engine::Component& owner, CallBackHandler _callback);
  /// A screen's request for a rewarded video: reports `reason` to analytics, then shows the
  /// video on the facade (created if need be) for `owner`, as showVideo(owner, ...) does. A tap
  /// while a video is open is ignored (nothing reported, an empty claim).
  static RewardClaim request_video(const engine::Component& owner, const std::string& reason,
                                   CallBackHandler _callback);
  /// A rewarded video is open: taps that would pay the same reward another way must wait.
  bool video_open();
  /// Passes an application pause or resume to the facade (created if need be).
  static void application_pause(engine::Engine& engine, bool isPaused);
  /// Opens the offerwall; `_callback(credits)` runs when credits are granted.
  void showOffer(std::function<void(int)> _callback);
  void SetTowButton(engine::UiButton* _btnMoreGame, engine::UiButton* _btnAppraise);
  void MoreGameClick();
  void AppraiseClick();
  void OpenReview();

  /// The folder of the cross-promotion files: the server's base address followed by
  /// "googleAd/DaruVoze/"; empty when no server is set.
  static std::string DaruVozeUrl();
  /// The cross-promotion request: DaruVozeUrl() + "DaruVoze.php?gamename=" + the game's name.
  static std::string DaruVozePHP();
  /// Cross-promotion fetch (a timed sequence on the facade).
  engine::Sequence GetWebIronInfo();
  /// Whether a more-games target exists; with `isOpen`, also open it.
  bool moreGame_URL(bool isOpen);
  /// Whether a rate target exists; with `isOpen`, also act on it.
  bool appraise_URL(bool isOpen);
  const DaruVozeInfo* daru_voze_info() const { return _daruVozeInfo.get(); }

  void awake() override;
  void on_destroy() override;

 private:
  engine::AdMediation* ads() const;
  /// The analytics reporter, found (or created) on each use: a reference needs no handle.
  TdScenes& analytics();
  /// The rewarded-video script, found or created on first use and kept while it lives.
  ShowRewardedVideoScript* rewarded_script();
  RewardClaim show_for(CallBackHandler callback, engine::ObjectHandle owner);
  engine::Ref<ShowRewardedVideoScript> rewarded_script_;
  /// Shows or hides the remembered buttons as the cross-promotion answer says.
  void apply_button_visibility();
  /// Hands a page to the platform's URL opener (which takes only http and https).
  void open_url(const std::string& url);

  std::unique_ptr<DaruVozeInfo> _daruVozeInfo;
};
