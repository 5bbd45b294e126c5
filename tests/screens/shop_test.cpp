#include <gtest/gtest.h>

#include "platform/scene/mesh_renderer.h"
#include "screens/shop_fixture.h"

namespace qf_test {
namespace {

using KestrelQuiverfall::ShopLayerHelper;

TEST_F(ShopTest, OpensOnTheEquippedSkinWithTwoPages) {
  open_game();
  open_shop();
  EXPECT_FALSE(ui->can_start_game);
  EXPECT_TRUE(stage->ready);
  EXPECT_EQ(stage_model(), "FishboneArrow");
  EXPECT_NE(content("0"), nullptr);
  EXPECT_NE(content("1"), nullptr);
  EXPECT_EQ(content("2"), nullptr);
  EXPECT_EQ(shop->arrow_count->game_object().get_component<engine::UiRectTransform>()->size.x,
            1766.0f);
}

}  // namespace
}  // namespace qf_test
