#pragma once
// The real game scene (through the real start scene) with a scripted ad network and recorded
// analytics, the shop reached through its own layer, stepped in 1/60 s frames.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "data/holder.h"
#include "platform/ads/scripted_ad_network.h"
#include "platform/analytics/analytics.h"
#include "platform/core/world.h"
#include "platform/review/review_api.h"
#include "platform/ui/ui.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"
#include "screens/game_ui_controller.h"
#include "screens/page_view.h"
#include "screens/shop_item_helper.h"
#include "screens/shop_layer_helper.h"
#include "screens/stage_helper.h"
#include "support/game_fixture.h"

namespace qf_test {

class ShopTest : public ::testing::Test {
 public:
  /// `prepare` may change the record before the game scene (and its shop) is built.
  void open_game(const std::function<void(KestrelQuiverfall::PlayerData&)>& prepare = {}) {
    net = &game.eng->add_service(std::make_unique<engine::ScriptedAdNetwork>());
    analytics = &game.eng->add_service(std::make_unique<engine::RecordingAnalytics>());
    game.eng->add_service(std::make_unique<engine::RecordingReview>());
    std::string error;
    ASSERT_TRUE(game.engine().scenes().load_now("Start", &error)) << error;
    game.frame();
    if (prepare) prepare(record());
    ASSERT_TRUE(game.engine().scenes().load_now("QuiverfallGame", &error)) << error;
    game.frames(2);
    ui = KestrelQuiverfall::GameUIController::instance;
    ASSERT_NE(ui, nullptr);
    shop = game.engine().world().find_first<KestrelQuiverfall::ShopLayerHelper>();
    ASSERT_NE(shop, nullptr);
    stage = KestrelQuiverfall::StageHelper::instance;
    ASSERT_NE(stage, nullptr);
  }
  /// SHOP on the main screen, then until the stage is ready.
  void open_shop() {
    ui->on_click_shop();
    game.run_for(1.2);
  }

  KestrelQuiverfall::PlayerData& record() {
    return KestrelQuiverfall::Holder::instance->player_data;
  }
  engine::GameObject* content(const std::string& path) {
    engine::Transform* t = shop->arrow_count->find(path);
    return t ? &t->game_object() : nullptr;
  }
  KestrelQuiverfall::ShopItemHelper* tile(int k) {
    engine::GameObject* o = content(std::to_string(k / 6) + "/" + std::to_string(k));
    return o ? o->get_component<KestrelQuiverfall::ShopItemHelper>() : nullptr;
  }
  bool mark_shown(int k) {
    engine::GameObject* o = content(std::to_string(k / 6) + "/" + std::to_string(k) + "/choice");
    return o && o->active_self();
  }
  /// The skin model the stage shows (its arrow's mesh), or "" when the stage is empty.
  std::string stage_model() {
    if (stage->transform().child_count() == 0) return "";
    auto* mesh = stage->transform().child(0)->game_object().get_component<engine::MeshRenderer>();
    return mesh ? mesh->model : "?";
  }
  int custom_events(const std::string& id, const std::string& key) const {
    int n = 0;
    for (const auto& r : analytics->of_kind("custom"))
      if (r["id"] == id && r["params"].contains(key)) ++n;
    return n;
  }

  GameFixture game;
  engine::ScriptedAdNetwork* net = nullptr;
  engine::RecordingAnalytics* analytics = nullptr;
  KestrelQuiverfall::GameUIController* ui = nullptr;
  KestrelQuiverfall::ShopLayerHelper* shop = nullptr;
  KestrelQuiverfall::StageHelper* stage = nullptr;
};

}  // namespace qf_test
