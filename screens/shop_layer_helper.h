#pragma once
// The shop layer of the main screen: the arrow tab with the skins on pages of six and a row of
// page dots, the enemy tab, the preview stage of the browsed skin, the "get" button that unlocks a
// skin by rewarded video, and equipping an owned skin by a tap.
#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/sequence.h"

namespace engine {
class Animator;
class UiImage;
}  // namespace engine

namespace KestrelQuiverfall {

class GameController;
class GameUIController;
class PageView;
class StageHelper;

class ShopLayerHelper : public engine::Component {
 public:
  /// What every caller of update_stage passes: show the browsed skin.
  static constexpr std::int32_t kBrowsed = INT_MAX;
  /// Width of one page of six tiles, canvas units.
  static constexpr float kPageWidth = 960.0f;

  engine::Ref<engine::GameObject> arrow_group;
  engine::Ref<engine::GameObject> enemy_group;
  /// The "get" button.
  engine::Ref<engine::GameObject> btn_unlock_arrow;
  /// The preview stage (carries a StageHelper).
  engine::Ref<engine::GameObject> stage;
  /// Templates (resource paths) of one page dot, one page and one skin tile.
  std::string page_count_item;
  std::string page_item;
  std::string skin_item;
  /// The scrolled content holding the pages (has a horizontal layout).
  engine::Ref<engine::Transform> arrow_count;
  engine::Ref<engine::UiImage> btn_arrow;
  engine::Ref<engine::UiImage> btn_enemy;
  /// [0] the selected face, [1] the unselected one (sprite names).
  std::array<std::string, 2> btn_arrow_fram;
  std::array<std::string, 2> btn_enemy_fram;
  engine::Ref<PageView> arrow_view;
  engine::Ref<engine::Transform> arrow_page_count_papa;
  /// [0] a normal dot, [1] the current page's dot.
  std::array<std::string, 2> page_count_fram;
  std::int32_t choice_type = 0;
  std::int32_t last_page_count = 0;
  std::int32_t choice_item_index = 0;
  engine::Ref<engine::Animator> player;
  /// The camera that looks at the stage; on while the shop is open.
  engine::Ref<engine::GameObject> stage_camera;

  void init_self();
  void init_arrow_page_view();
  engine::Sequence update_arrow_count_size(std::int32_t count);
  void on_click_item(std::int32_t index);
  void on_click_get();
  void show_video_success_with_shop();
  void on_click_arrow();
  void on_click_enemy();
  void on_arrow_page_changed(std::int32_t index);
  void on_click_arrow_page_count(std::int32_t index);
  void update_stage(std::int32_t reset);
  void unequipment_last_skin();
  void equipment_skin();
  void update_arrow_skin();
  void update_arrow_papa();
  void on_left_down();
  void on_right_down();
  void on_left_up();
  void on_left_out();
  void on_right_up();
  void on_right_out();
  void on_click_close();
  /// Start of the slide-in: the start control is blocked at once, the stage camera comes on and
  /// the arrow tab fills the stage.
  void on_shop_open();
  void on_shop_in_stage();
  void on_shop_out_stage();
  /// The success screen's refresh after a won level: every tile's lock from the record.
  void update_tiles();

  void awake() override;
  void on_destroy() override;

 private:
  GameUIController* ui();
  GameController* game();
  void click();
  void set_offset(float offset);
  /// The object at `path` under `arrow_count`, or nullptr.
  engine::GameObject* under_content(const std::string& path) const;
  /// "p/k" for skin k.
  static std::string tile_path(std::int32_t k);
  void set_dot(std::int32_t page, std::int32_t face);
  /// The skins the shop can show: the record's, but no more than there are pooled skins.
  std::int32_t shown_skins() const;
  engine::Ref<GameUIController> ui_;
  engine::Ref<GameController> game_;
};

}  // namespace KestrelQuiverfall
