#pragma once
// The game's engine with a scripted ad network, a recording analytics sink, a recording review
// API, and every log line kept.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ads/scripted_ad_network.h"
#include "platform/analytics/analytics.h"
#include "platform/core/log.h"
#include "platform/review/review_api.h"
#include "services/ads/iron_manager.h"
#include "support/game_fixture.h"

namespace qf_test {

class AdsTest : public ::testing::Test {
 protected:
  AdsTest() {
    net = &game.eng->add_service(std::make_unique<engine::ScriptedAdNetwork>());
    analytics = &game.eng->add_service(std::make_unique<engine::RecordingAnalytics>());
    review = &game.eng->add_service(std::make_unique<engine::RecordingReview>());
    previous_sink_ = engine::set_log_sink(
        [this](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
  }
  ~AdsTest() override { engine::set_log_sink(std::move(previous_sink_)); }

  /// The facade of this engine, as `IronManager::Instance` finds or makes it.
  IronManager* facade() { return IronManager::Instance(game.engine()); }

  /// The facade, started as the start scene starts it.
  IronManager& ads() {
    IronManager* m = facade();
    m->Init();
    return *m;
  }

  /// Custom analytics events sent as (id, key, value).
  int custom_events(const std::string& id, const std::string& key) const {
    int n = 0;
    for (const auto& r : analytics->of_kind("custom"))
      if (r["id"] == id && r["params"].contains(key)) ++n;
    return n;
  }
  int lines_with(const std::string& text) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }

  GameFixture game;
  engine::ScriptedAdNetwork* net = nullptr;
  engine::RecordingAnalytics* analytics = nullptr;
  engine::RecordingReview* review = nullptr;
  std::vector<std::string> lines;

 private:
  engine::LogSink previous_sink_;
};

}  // namespace qf_test
