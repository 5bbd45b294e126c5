/*
 * Opens the offerwall and pays out its credits through one static callback. showOfferwall() stores
 * the callback and shows the wall if one is available; a later credited event is parsed and, if
 * its amount is valid, handed to that callback. The other handlers write a debug line.
 */
#include "services/ads/show_offerwall_script.h"

#include <charconv>

#include "platform/core/log.h"
#include "services/analytics/td_scenes.h"

ShowOfferwallScript::CallBackHandler ShowOfferwallScript::callback;

namespace {

void report(engine::Engine& engine, const char* key) {
  TdScenes::Instance(engine.world()).event_custom("优惠墙", key, "1");
}

}  // namespace

void ShowOfferwallScript::Init(engine::Engine& engine, engine::AdMediation& sdk) {
  auto& ev = sdk.offerwall_events();
  ev.closed.connect_for_life(&OfferwallClosedEvent);
  ev.opened.connect_for_life(&OfferwallOpenedEvent);
  ev.show_failed.connect_for_life(&OfferwallShowFailedEvent);
  // The network is owned by `engine`, so the handler can never outlive it.
  ev.credited.connect_for_life(
      [&engine](const engine::OfferwallCredit& dict) { OfferwallAdCreditedEvent(engine, dict); });
  ev.credits_failed.connect_for_life(&GetOfferwallCreditsFailedEvent);
  ev.availability.connect_for_life(&OfferwallAvailableEvent);
  engine::log_debug("ads: offerwall handlers registered");
}

// The request is counted and the callback stored even when no wall is available, so a credit event
// arriving later reaches the most recent caller.
void ShowOfferwallScript::showOfferwall(engine::Engine& engine, CallBackHandler _callback) {
  report(engine, "请求");
  callback = std::move(_callback);
  auto* sdk = engine.service<engine::AdMediation>();
  if (sdk && sdk->is_offerwall_available()) {
    sdk->show_offerwall();
    report(engine, "展示");
  } else {
    engine::log_debug("ads: offerwall not available");
  }
}

void ShowOfferwallScript::OfferwallAdCreditedEvent(engine::Engine& engine,
                                                   const engine::OfferwallCredit& dict) {
  // Turns a missing key into empty text, which the check below refuses for "credits" and the log
  // prints as nothing for "totalCredits".
  auto text = [&dict](const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? std::string() : it->second;
  };
  const std::string credits_text = text("credits");
  int credits = 0;
  const char* first = credits_text.data();
  const char* last = first + credits_text.size();
  // The whole text must be one number: "25" gives 25 with `end` at `last`, while "25x" stops at
  // the x and is refused. A value too large for int sets `ec`, and "-3" parses but fails the sign
  // test.
  const auto [end, ec] = std::from_chars(first, last, credits);
  // A grant the game cannot read is not paid and not counted as a success.
  if (credits_text.empty() || ec != std::errc() || end != last || credits < 0) {
    engine::log_error("ads: offerwall credit with unreadable credits \"" + credits_text +
                      "\"; nothing granted");
    return;
  }
  report(engine, "激励成功");
  engine::log_debug("ads: offerwall credited: credits " + credits_text + ", totalCredits " +
                    text("totalCredits"));
  if (callback) {
    // Runs a copy because the callback may open the offerwall again and so overwrite the static
    // one while it is executing. The static one stays set, so a further credit event pays through
    // it again.
    const CallBackHandler run = callback;
    run(credits);
  }
}

void ShowOfferwallScript::OfferwallClosedEvent() { engine::log_debug("ads: offerwall closed"); }
void ShowOfferwallScript::OfferwallOpenedEvent() { engine::log_debug("ads: offerwall opened"); }
void ShowOfferwallScript::OfferwallShowFailedEvent(const engine::AdError& error) {
  engine::log_debug("ads: offerwall show failed: code " + std::to_string(error.code) + ", " +
                    error.description);
}
void ShowOfferwallScript::GetOfferwallCreditsFailedEvent(const engine::AdError& error) {
  engine::log_debug("ads: offerwall credits request failed: code " + std::to_string(error.code) +
                    ", " + error.description);
}
void ShowOfferwallScript::OfferwallAvailableEvent(bool canShowOfferwall) {
  engine::log_debug(std::string("ads: offerwall availability: ") +
                    (canShowOfferwall ? "true" : "false"));
}
