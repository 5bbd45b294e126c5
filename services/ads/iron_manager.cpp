/*
 * Ties the game to its outside services through one persistent component. Init() starts analytics,
 * reads the settings, sets up the ad network and its scripts, and launches the cross-promotion
 * fetch. A video request goes from request_video() or showVideo() to show_for(), which stores it
 * in the static slot of the rewarded-video script and either shows a video or arms a retry. The
 * fetch fills _daruVozeInfo, which decides whether the two promotion buttons are visible and where
 * their clicks lead, so buttons and answer may arrive in either order.
 */
#include "services/ads/iron_manager.h"

#include "data/const_app.h"
#include "platform/ads/ad_mediation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/device/url_opener.h"
#include "platform/net/http_client.h"
#include "platform/ui/ui.h"
#include "services/ads/show_banner_script.h"
#include "services/ads/show_interstitial_script.h"
#include "services/ads/show_offerwall_script.h"
#include "services/ads/show_rewarded_video_script.h"
#include "services/analytics/td_scenes.h"
#include "services/promo/daru_voze_reader.h"
#include "services/promo/gif_net.h"
#include "services/promo/promo_settings.h"
#include "services/review/review_sequence.h"

IronManager* IronManager::instance = nullptr;

namespace {
// What the logs name as "the engine": this program's own layer and the compiler it was built with.
const std::string kEngineVersion =
    "quiverfall engine (C++" + std::to_string(__cplusplus) + ", " __VERSION__ ")";
}  // namespace

IronManager* IronManager::Instance(engine::Engine& engine) {
  if (instance) return instance;
  engine::World& world = engine.world();
  // The found component is remembered here, so later calls skip the search. The branch that adds a
  // new component leaves setting `instance` to awake().
  if (auto* live = world.find_first<IronManager>()) return instance = live;
  engine::GameObject* object = world.find_object("IronManager");
  if (!object) object = &world.create_object("IronManager");
  world.dont_destroy_on_load(*object);
  return &object->add_component<IronManager>();
}

void IronManager::awake() {
  if (!instance)
    instance = this;
  else if (instance != this)
    engine::log_warning("ads: a second IronManager is ignored");
}

// An ignored second facade leaves the shared state alone when it goes. For the registered one the
// static offerwall callback is dropped too, since it would otherwise outlive the facade and could
// still run.
void IronManager::on_destroy() {
  if (instance != this) return;
  instance = nullptr;
  ShowOfferwallScript::callback = nullptr;
}

engine::AdMediation* IronManager::ads() const { return engine().service<engine::AdMediation>(); }

TdScenes& IronManager::analytics() { return TdScenes::Instance(engine().world()); }

ShowRewardedVideoScript* IronManager::rewarded_script() {
  if (!rewarded_script_) rewarded_script_ = ShowRewardedVideoScript::Instance(engine());
  return rewarded_script_.get();
}

RewardClaim IronManager::request_video(const engine::Component& owner, const std::string& reason,
                                       CallBackHandler _callback) {
  IronManager* iron = Instance(owner.engine());
  if (!iron) return {};
  // Checked before the analytics event, so an ignored tap is not counted as a request. show_for()
  // makes the same check again for callers that use showVideo() directly.
  if (iron->video_open()) {
    engine::log_debug("ads: a rewarded video is open; the tap is ignored");
    return {};
  }
  TdScenes::Instance(owner.world()).event_custom("观看激励视频", reason, "1");
  return iron->showVideo(owner, std::move(_callback));
}

bool IronManager::video_open() {
  ShowRewardedVideoScript* script = rewarded_script();
  return script && script->video_open();
}

void IronManager::application_pause(engine::Engine& engine, bool isPaused) {
  if (IronManager* iron = Instance(engine)) iron->onApplicationPause(isPaused);
}

// The flag is set before any work, so a repeated call returns at once and cannot start the network
// or the fetch twice. Without an ad network the method still goes on to the fetch, since the
// promotion buttons do not depend on ads.
void IronManager::Init() {
  if (isInit) return;
  isInit = true;

  analytics().init();
  engine::log_debug("ads: analytics reporter started");

  ConstApp::ensure_loaded(engine().content_root());
  appKey = ConstApp::Iron_Android_appKey();
  engine::log_debug("ads: init called (app key " + engine::mask_app_key(appKey) + ")");

  engine::AdMediation* sdk = ads();
  if (!sdk) {
    engine::log_info("ads: no ad network on this platform; videos and offerwall stay unavailable");
  } else {
    sdk->set_client_side_callbacks(true);
    engine::log_debug("ads: client-side reward callbacks on");

    engine::log_debug("ads: advertising id " + sdk->advertiser_id());
    sdk->validate_integration();
    engine::log_debug("ads: integration validated");
    engine::log_debug("ads: engine version " + kEngineVersion);

    // A refused or missing key stays empty; starting a network with it would only fail later.
    if (appKey.empty()) {
      engine::log_error(
          "ads: no valid ad-network app key in the settings; the ad network is not started");
    } else {
      sdk->init(appKey);
      engine::log_debug("ads: network started");
    }

    ShowBannerScript::Init(*sdk);
    ShowInterstitialScript::Instance(engine())->Init(*sdk);
    rewarded_script()->Init(*sdk);
    ShowOfferwallScript::Init(engine(), *sdk);
    engine::log_debug("ads: ad scripts set up");
  }

  start_sequence(GetWebIronInfo());
  engine::log_debug("ads: cross-promotion fetch started");
}

void IronManager::onApplicationPause(bool isPaused) {
  engine::log_debug(std::string("ads: application pause ") + (isPaused ? "true" : "false"));
  if (engine::AdMediation* sdk = ads()) sdk->on_application_pause(isPaused);
}

RewardClaim IronManager::showVideo(CallBackHandler _callback) {
  return show_for(std::move(_callback), {});
}

RewardClaim IronManager::showVideo(const engine::Component& owner, CallBackHandler _callback) {
  return show_for(std::move(_callback), engine::handle_of(owner.game_object()));
}

// Refuses while a video is open, retires the previous waiting request, publishes the new one, then
// shows a video or waits. The empty `owner` handle passed by the ownerless showVideo() means the
// callback is not tied to an object.
RewardClaim IronManager::show_for(CallBackHandler callback, engine::ObjectHandle owner) {
  ShowRewardedVideoScript* script = rewarded_script();
  if (script->video_open()) {
    engine::log_debug("ads: a rewarded video is open; the new request is refused");
    return {};
  }
  engine::log_debug("ads: rewarded video requested");
  // A request still waiting for its retry is replaced: the older caller is never paid.
  if (auto& old = ShowRewardedVideoScript::request; old && !old->settled()) {
    old->stage = RewardStage::Lapsed;
    old->callback = nullptr;
  }
  auto request = std::make_shared<RewardRequest>();
  request->callback = std::move(callback);
  request->owner = owner;
  // Published before show_video() or start_retry() runs, because neither call is handed the
  // request. The claim returned below shares this record, so a later stage change shows in the
  // caller's pending() and paid().
  ShowRewardedVideoScript::request = request;

  // A retry armed for the replaced request must not serve this one: with the old request made at 0
  // s and this one at 4 s, it would come after 2 s instead of 6.
  script->cancel_retry();
  engine::AdMediation* sdk = ads();
  if (sdk && sdk->is_rewarded_video_available()) {
    analytics().event_custom("视频", "展示", "1");
    script->show_video(*sdk);
  } else {
    engine::log_debug("ads: no rewarded video available; one retry in 6 s");
    script->start_retry();
  }
  return RewardClaim(request);
}

void IronManager::showOffer(std::function<void(int)> _callback) {
  ShowOfferwallScript::showOfferwall(engine(), std::move(_callback));
}

void IronManager::SetTowButton(engine::UiButton* _btnMoreGame, engine::UiButton* _btnAppraise) {
  // The buttons may outlive the facade or the other way round: clicks go through a checked ref.
  const engine::Ref<IronManager> self(this);
  if (_btnMoreGame) {
    btnMoreGame = _btnMoreGame;
    _btnMoreGame->add_on_click([self] {
      if (self) self->MoreGameClick();
    });
  }
  if (_btnAppraise) {
    btnAppraise = _btnAppraise;
    _btnAppraise->add_on_click([self] {
      if (self) self->AppraiseClick();
    });
  }
  apply_button_visibility();
}

// Passing false asks whether a target exists without opening it or reporting a click. Before an
// answer is held both buttons are hidden; GetWebIronInfo() calls this again once it has one.
void IronManager::apply_button_visibility() {
  if (btnMoreGame) btnMoreGame->game_object().set_active(moreGame_URL(false));
  if (btnAppraise) btnAppraise->game_object().set_active(appraise_URL(false));
}

void IronManager::MoreGameClick() { moreGame_URL(true); }
void IronManager::AppraiseClick() { appraise_URL(true); }

void IronManager::OpenReview() { start_sequence(IE_Review(engine(), "ads:")); }

// The base is joined without adding a separator, so it has to end in a slash: "base/" gives
// "base/googleAd/DaruVoze/". An empty base stays empty through DaruVozePHP(), and GetWebIronInfo()
// reads that as no server.
std::string IronManager::DaruVozeUrl() {
  const std::string& base = ConstApp::cross_promotion_base_url();
  return base.empty() ? std::string() : base + "googleAd/DaruVoze/";
}

std::string IronManager::DaruVozePHP() {
  const std::string folder = DaruVozeUrl();
  return folder.empty() ? folder : folder + "DaruVoze.php?gamename=" + ConstApp::APP_ID();
}

engine::Sequence IronManager::GetWebIronInfo() {
  ConstApp::ensure_loaded(engine().content_root());
  const std::string request = DaruVozePHP();
  auto* http = engine().service<engine::HttpClient>();
  if (request.empty() || !http) {
    engine::log_info(request.empty()
                         ? "ads: cross-promotion: no server address is set "
                           "(cross_promotion_base_url, QUIVERFALL_CROSS_PROMOTION_BASE_URL); "
                           "more-games and rate buttons stay hidden"
                         : "ads: cross-promotion: no HTTP client on this platform; more-games "
                           "and rate buttons stay hidden");
    GifNet::Instance(engine())->DownloadIronRes(nullptr);
    co_return;
  }
  const PromoSettings& settings = PromoSettings::get(engine().content_root());
  engine::log_debug("ads: 访问请求：" + request);
  auto answer = http->get(request, settings.feed);
  const std::function<bool()> done = [answer] { return answer->done; };
  co_await engine::until(done);
  if (!answer->ok()) {
    engine::log_warning("ads: 访问失败：" + answer->error);
    GifNet::Instance(engine())->DownloadIronRes(_daruVozeInfo.get());
    co_return;
  }
  if (answer->body.empty()) {
    engine::log_error("ads: 返回值为空");
    co_return;
  }
  // The answer is read into a separate object and moved into the member after it has passed, so a
  // refused answer leaves the held data and the buttons as they were.
  auto info = std::make_unique<DaruVozeInfo>();
  std::string error;
  if (!read_daru_voze_info(answer->text(), settings.max_promoted_games, *info, error)) {
    engine::log_error("ads: cross-promotion answer refused: " + error);
    co_return;
  }
  _daruVozeInfo = std::move(info);
  GifNet::Instance(engine())->DownloadIronRes(_daruVozeInfo.get());
  apply_button_visibility();
}

void IronManager::open_url(const std::string& url) {
  if (auto* opener = engine().service<engine::UrlOpener>())
    opener->open(url);
  else
    engine::log_info("ads: no URL opener on this platform; the page is not opened");
}

bool IronManager::moreGame_URL(bool isOpen) {
  if (!_daruVozeInfo || _daruVozeInfo->Moreurl.empty()) return false;
  if (!isOpen) return true;
  analytics().event_custom("更多游戏", "请求", "1");
  open_url(_daruVozeInfo->Moreurl);
  return true;
}

// A target of "0" starts the review sequence and sends no analytics event from here; other
// non-empty text is counted and opened as a page. An empty target returns false for both the query
// and the click.
bool IronManager::appraise_URL(bool isOpen) {
  if (!_daruVozeInfo || _daruVozeInfo->Googleurl.empty()) return false;
  if (!isOpen) return true;
  if (_daruVozeInfo->Googleurl == "0") {
    engine::log_debug("ads: OpenReview");
    OpenReview();
  } else {
    analytics().event_custom("评价", "请求", "1");
    open_url(_daruVozeInfo->Googleurl);
  }
  return true;
}
