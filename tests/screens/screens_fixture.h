#pragma once
// The main screen built from its real template over a real Holder, with a scripted ad network,
// recorded analytics and review, stepped in 1/60 s frames.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "data/holder.h"
#include "platform/ads/scripted_ad_network.h"
#include "platform/analytics/analytics.h"
#include "platform/core/world.h"
#include "platform/review/review_api.h"
#include "platform/ui/ui.h"
#include "screens/game_ui_controller.h"
#include "services/ads/iron_manager.h"
#include "support/game_fixture.h"

namespace qf_test {

class ScreensTest : public ::testing::Test {
 protected:
  ScreensTest() {
    net = &game.eng->add_service(std::make_unique<engine::ScriptedAdNetwork>());
    analytics = &game.eng->add_service(std::make_unique<engine::RecordingAnalytics>());
    review = &game.eng->add_service(std::make_unique<engine::RecordingReview>());
    // Started as the start scene starts it, so rewarded videos reach their callbacks.
    IronManager::Instance(game.engine())->Init();
    std::string error;
    holder_object =
        game.engine().templates().instantiate("Quiverfall/Prefabs/Holder", nullptr, &error);
    EXPECT_NE(holder_object, nullptr) << error;
    canvas =
        game.engine().templates().instantiate("Quiverfall/Prefabs/ui/MainCanvas", nullptr, &error);
    EXPECT_NE(canvas, nullptr) << error;
    game.frame();
    ui = KestrelQuiverfall::GameUIController::instance;
    game.audio->played.clear();
  }

  KestrelQuiverfall::Holder& holder() { return *KestrelQuiverfall::Holder::instance; }
  KestrelQuiverfall::PlayerData& record() { return holder().player_data; }
  engine::GameObject& at(const std::string& path) {
    engine::Transform* t = canvas->transform().find(path);
    EXPECT_NE(t, nullptr) << path;
    return t->game_object();
  }
  template <class T>
  T& get(const std::string& path) {
    T* c = at(path).get_component<T>();
    EXPECT_NE(c, nullptr) << path;
    return *c;
  }
  int clicks() const {
    int n = 0;
    for (const auto& s : game.audio->played) n += s == "click";
    return n;
  }
  int custom_events(const std::string& id, const std::string& key) const {
    int n = 0;
    for (const auto& r : analytics->of_kind("custom"))
      if (r["id"] == id && r["params"].contains(key)) ++n;
    return n;
  }
  /// Taps the centre of an element through the pointer, as a finger would.
  void tap(const std::string& path) {
    const engine::UiBox box = get<engine::UiRectTransform>(path).canvas_box();
    const glm::vec2 c = box.center();
    game.pointer.down(c.x, 1920.0f - c.y);
    game.frame();
    game.pointer.up();
    game.frame();
  }

  GameFixture game;
  engine::ScriptedAdNetwork* net = nullptr;
  engine::RecordingAnalytics* analytics = nullptr;
  engine::RecordingReview* review = nullptr;
  engine::GameObject* holder_object = nullptr;
  engine::GameObject* canvas = nullptr;
  KestrelQuiverfall::GameUIController* ui = nullptr;
};

}  // namespace qf_test
