/*
 * Builds pages of skin tiles with one dot per page, and turns taps into browsing, equipping or
 * unlocking a skin. Tiles and dots are found again by the names given when they are made, so
 * building must come first. The player's record decides what is owned and equipped, while
 * choice_item_index holds the browsed skin and choice_type the open tab; tile taps, page changes
 * and the video reward act only on the arrow tab, 0. Browsing sends a pooled arrow to StageHelper,
 * whose ready flag holds back further tile taps until the swap ends.
 */
#include "screens/shop_layer_helper.h"

#include <algorithm>

#include "data/holder.h"
#include "level/game_pool_controller.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/ui/ui.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"
#include "screens/game_ui_controller.h"
#include "screens/page_view.h"
#include "screens/shop_item_helper.h"
#include "screens/shop_page_count_item_helper.h"
#include "screens/stage_helper.h"
#include "services/ads/iron_manager.h"
#include "services/analytics/td_scenes.h"

namespace KestrelQuiverfall {

namespace {

constexpr std::int32_t kPerPage = 6;
const std::string kVideoEvent = "观看激励视频";
const std::string kVideoKey = "获取新箭矢ID";

// The name is the key by which tiles and dots are found later, so it must match what tile_path and
// set_dot build. A failed copy is logged and comes back as nullptr, which callers check.
engine::GameObject* make_copy(engine::Engine& eng, const std::string& resource,
                              engine::Transform* parent, const std::string& name) {
  std::string error;
  engine::GameObject* copy = eng.templates().instantiate(resource, parent, &error);
  if (!copy) {
    engine::log_error("shop: cannot make " + name + " from " + resource + ": " + error);
    return nullptr;
  }
  copy->set_name(name);
  return copy;
}

}  // namespace

// Looked up on first use and again whenever the held reference is empty, so callers must still
// expect nullptr.
GameUIController* ShopLayerHelper::ui() {
  if (!ui_) ui_ = GameUIController::instance;
  return ui_.get();
}

GameController* ShopLayerHelper::game() {
  if (!game_) game_ = GameController::Instance();
  return game_.get();
}

void ShopLayerHelper::click() {
  if (GameUIController* ui = this->ui()) ui->play_sound("click");
}

void ShopLayerHelper::awake() {
  if (!player) player = get_component<engine::Animator>();
  init_self();
  if (PageView* view = arrow_view.get()) {
    const engine::Ref<ShopLayerHelper> self(this);
    // The lambda holds a Ref and tests it, so a page change that arrives after this component is
    // gone does nothing.
    view->OnPageChanged = [self](std::int32_t index) {
      if (self) self->on_arrow_page_changed(index);
    };
  }
}

void ShopLayerHelper::on_destroy() {
  if (PageView* view = arrow_view.get()) view->OnPageChanged = nullptr;
}

std::int32_t ShopLayerHelper::shown_skins() const {
  const PlayerData* d = Holder::record();
  if (!d) return 0;
  // Skins past the pooled ones have no arrow and no picture to show.
  return std::min(static_cast<std::int32_t>(d->skins.size()), kPooledSkinCount);
}

void ShopLayerHelper::init_self() {
  init_arrow_page_view();
  choice_type = 0;
  const PlayerData* d = Holder::record();
  // Without a record both this and shown_skins() are 0, and 0 >= 0 takes the fallback below, so
  // browsing still starts at skin 0.
  const std::int32_t equipped = d ? d->choice_arrow : 0;
  // A record whose equipped skin is outside the table still opens the shop on a skin it can show;
  // the record itself is left as it is.
  if (equipped < 0 || equipped >= shown_skins()) {
    engine::log_warning("shop: equipped skin " + std::to_string(equipped) +
                        " is not in the skin table; browsing skin 0");
    choice_item_index = 0;
  } else {
    choice_item_index = equipped;
  }
}

void ShopLayerHelper::init_arrow_page_view() {
  const std::int32_t n = shown_skins();
  const std::int32_t pages = n / kPerPage;
  if (const PlayerData* d = Holder::record(); d && static_cast<std::int32_t>(d->skins.size()) > n)
    engine::log_warning("shop: the skin table has " + std::to_string(d->skins.size()) +
                        " skins; only the first " + std::to_string(n) + " have arrows to show");
  engine::Transform* content = arrow_count.get();
  if (content) {
    for (std::int32_t p = 0; p < pages; ++p) {
      engine::GameObject* page = make_copy(engine(), page_item, content, std::to_string(p));
      if (page) {
        for (std::int32_t i = 0; i < kPerPage; ++i) {
          // Skin indices run on across pages: page 1, slot 2 gives 1 * 6 + 2 = 8, a tile named "8"
          // under page "1".
          const std::int32_t k = p * kPerPage + i;
          engine::GameObject* tile =
              make_copy(engine(), skin_item, &page->transform(), std::to_string(k));
          if (auto* item = tile ? tile->get_component<ShopItemHelper>() : nullptr)
            item->init_self(k, "skin", this);
        }
      }
      engine::GameObject* dot =
          make_copy(engine(), page_count_item, arrow_page_count_papa.get(), std::to_string(p));
      if (auto* helper = dot ? dot->get_component<ShopPageCountItemHelper>() : nullptr) {
        helper->papa.reset(this);
        helper->index = p;
      }
    }
  }
  // The dots are made after their row was laid out: lay it out again.
  if (engine::Transform* papa = arrow_page_count_papa.get())
    if (auto* row = papa->game_object().get_component<engine::UiHorizontalLayout>()) row->apply();
  start_sequence(update_arrow_count_size(pages));
}

engine::Sequence ShopLayerHelper::update_arrow_count_size(std::int32_t count) {
  // The rest waits for the next fixed step, so the content is looked up only after the wait and
  // may be gone by then. Three pages give a width of 3 * 960 = 2880.
  co_await engine::next_fixed_step();
  engine::Transform* content = arrow_count.get();
  if (!content) co_return;
  if (auto* rect = content->game_object().get_component<engine::UiRectTransform>())
    rect->size.x = static_cast<float>(count) * kPageWidth;
  if (auto* layout = content->game_object().get_component<engine::UiHorizontalLayout>()) {
    layout->set_enabled(true);
    layout->apply();
  }
}

// A tap browses the skin, and equips it as well when it is owned. For a locked one the equipped
// skin stays as it is and the get button is shown or hidden.
void ShopLayerHelper::on_click_item(std::int32_t index) {
  const StageHelper* stage_helper = StageHelper::instance;
  // StageHelper clears ready when a swap begins and sets it once the new arrow has slid in, so
  // taps during the swap are dropped.
  if (!stage_helper || !stage_helper->ready || choice_type != 0) return;
  PlayerData* d = Holder::record();
  if (!d || index < 0 || index >= shown_skins()) return;
  choice_item_index = index;
  update_stage(kBrowsed);
  if (d->skin_is_unlock(index)) {
    if (btn_unlock_arrow) btn_unlock_arrow->set_active(false);
    // Finds the old tile through choice_arrow, so it must run before the record changes;
    // equipment_skin() then marks the new tile through the same field.
    unequipment_last_skin();
    d->equipment_skin(index);
    engine::log_debug("shop: skin " + std::to_string(index) + " equipped");
    equipment_skin();
    update_arrow_papa();
    return;
  }
  if (btn_unlock_arrow) btn_unlock_arrow->set_active(d->skin_can_unlock(index));
}

void ShopLayerHelper::on_click_get() {
  click();
  const std::string key = kVideoKey + std::to_string(choice_item_index);
  if (choice_type != 0) {
    TdScenes::Instance(world()).event_custom(kVideoEvent, key, "1");
    return;
  }
  const engine::Ref<ShopLayerHelper> self(this);
  IronManager::request_video(*this, key, [self] {
    if (self) self->show_video_success_with_shop();
  });
}

void ShopLayerHelper::show_video_success_with_shop() {
  if (choice_type != 0) return;
  PlayerData* d = Holder::record();
  if (!d || choice_item_index < 0 || choice_item_index >= shown_skins()) return;
  // Unlocked before the tap is replayed, so that on_click_item sees an owned skin and can equip
  // it. The tile is set up again last to pick up the new state.
  d->unlock_skin(choice_item_index);
  on_click_item(choice_item_index);
  update_arrow_skin();
}

void ShopLayerHelper::on_click_arrow() {
  click();
  choice_type = 0;
  if (arrow_group) arrow_group->set_active(true);
  if (enemy_group) enemy_group->set_active(false);
  if (btn_arrow) btn_arrow->sprite = btn_arrow_fram[0];
  if (btn_enemy) btn_enemy->sprite = btn_enemy_fram[1];
  update_stage(kBrowsed);
}

void ShopLayerHelper::on_click_enemy() {
  click();
  choice_type = 1;
  if (arrow_group) arrow_group->set_active(false);
  if (enemy_group) enemy_group->set_active(true);
  if (btn_arrow) btn_arrow->sprite = btn_arrow_fram[1];
  if (btn_enemy) btn_enemy->sprite = btn_enemy_fram[0];
  update_stage(kBrowsed);
}

// The face indexes page_count_fram unchecked, so it must be 0 or 1. A page with no dot is passed
// over.
void ShopLayerHelper::set_dot(std::int32_t page, std::int32_t face) {
  engine::Transform* papa = arrow_page_count_papa.get();
  engine::Transform* dot = papa ? papa->find(std::to_string(page)) : nullptr;
  // The dot is drawn by its "Dot" child inside a larger touch area, when it has one.
  if (engine::Transform* drawn = dot ? dot->find("Dot") : nullptr) dot = drawn;
  if (auto* image = dot ? dot->game_object().get_component<engine::UiImage>() : nullptr)
    image->sprite = page_count_fram[static_cast<std::size_t>(face)];
}

void ShopLayerHelper::on_arrow_page_changed(std::int32_t index) {
  if (choice_type != 0) return;
  engine::log_debug("shop: page " + std::to_string(index));
  // Moving from page 0 to 2 puts dot 0 back to face 0 and gives dot 2 face 1. When the page is
  // unchanged this step is skipped, since that dot stays lit.
  if (index != last_page_count) set_dot(last_page_count, 0);
  last_page_count = index;
  set_dot(index, 1);
}

void ShopLayerHelper::on_click_arrow_page_count(std::int32_t index) {
  if (choice_type != 0) return;
  click();
  // The dots are not touched here; they are repainted when the view reports the change through
  // OnPageChanged.
  if (PageView* view = arrow_view.get()) view->pageTo(index);
}

void ShopLayerHelper::update_stage(std::int32_t reset) {
  if (choice_type != 0) {
    if (stage) stage->set_active(false);
    return;
  }
  StageHelper* stage_helper = stage ? stage->get_component<StageHelper>() : nullptr;
  GamePoolController* pool = GamePoolController::Instance();
  if (!stage_helper || !pool) return;
  const PlayerData* d = Holder::record();
  // Any value but kBrowsed shows the equipped skin instead, or skin 0 without a record.
  const std::int32_t k = reset == kBrowsed ? choice_item_index : (d ? d->choice_arrow : 0);
  // Checked before get_item, so an index that cannot be shown takes no arrow from the pool and the
  // stage keeps what it has.
  if (k < 0 || k >= shown_skins()) return;
  stage_helper->init_self(pool->get_item(k));
}

std::string ShopLayerHelper::tile_path(std::int32_t k) {
  // Mirrors the names given in init_arrow_page_view: skin 8 is on page 8 / 6 = 1, so the path is
  // "1/8".
  return std::to_string(k / kPerPage) + "/" + std::to_string(k);
}

engine::GameObject* ShopLayerHelper::under_content(const std::string& path) const {
  engine::Transform* content = arrow_count.get();
  engine::Transform* found = content ? content->find(path) : nullptr;
  return found ? &found->game_object() : nullptr;
}

void ShopLayerHelper::unequipment_last_skin() {
  const PlayerData* d = Holder::record();
  // A negative index has no tile: -1 / 6 is 0 in C++, so the path would come out as "0/-1".
  if (!d || d->choice_arrow < 0) return;
  if (engine::GameObject* mark = under_content(tile_path(d->choice_arrow) + "/choice"))
    mark->set_active(false);
}

void ShopLayerHelper::equipment_skin() {
  const PlayerData* d = Holder::record();
  if (!d || d->choice_arrow < 0) return;
  if (engine::GameObject* mark = under_content(tile_path(d->choice_arrow) + "/choice"))
    mark->set_active(true);
}

void ShopLayerHelper::update_arrow_skin() {
  if (engine::GameObject* tile = under_content(tile_path(choice_item_index)))
    if (auto* item = tile->get_component<ShopItemHelper>())
      item->init_self(choice_item_index, "skin", this);
}

void ShopLayerHelper::update_arrow_papa() {
  GameController* game = this->game();
  if (ArrowPapaController* papa = game ? game->arrow_papa.get() : nullptr) papa->reset_self();
}

void ShopLayerHelper::update_tiles() {
  engine::Transform* content = arrow_count.get();
  if (!content) return;
  for (ShopItemHelper* item :
       content->game_object().get_components_in_children<ShopItemHelper>(true))
    item->update_self();
}

void ShopLayerHelper::set_offset(float offset) {
  if (StageHelper* stage_helper = StageHelper::instance) stage_helper->offset = offset;
}

// The offset stays until it is set again, so a press starts the turn, and either releasing the
// button or leaving it ends the turn.
void ShopLayerHelper::on_left_down() { set_offset(1.0f); }
void ShopLayerHelper::on_right_down() { set_offset(-1.0f); }
void ShopLayerHelper::on_left_up() { set_offset(0.0f); }
void ShopLayerHelper::on_left_out() { set_offset(0.0f); }
void ShopLayerHelper::on_right_up() { set_offset(0.0f); }
void ShopLayerHelper::on_right_out() { set_offset(0.0f); }

void ShopLayerHelper::on_click_close() {
  click();
  // The clip alone does not free the start control: this class sets can_start_game back to true
  // only in on_shop_out_stage.
  if (player) player->play("ShopLayerOutClip");
}

void ShopLayerHelper::on_shop_open() {
  if (GameUIController* ui = this->ui()) {
    ui->can_start_game = false;
    ui->set_tips_shown(false);
  }
  if (stage_camera) stage_camera->set_active(true);
  // The record says which skin is on: its tile says so from the first look, and the page the
  // view shows has its dot lit.
  equipment_skin();
  set_dot(last_page_count, 1);
  // Acts as a tap on the arrow tab, click sound included: it sets choice_type to 0 and sends the
  // browsed skin to the stage.
  on_click_arrow();
}

void ShopLayerHelper::on_shop_in_stage() {
  if (GameUIController* ui = this->ui()) ui->can_start_game = false;
}

void ShopLayerHelper::on_shop_out_stage() {
  if (GameUIController* ui = this->ui()) {
    ui->can_start_game = true;
    ui->set_tips_shown(true);
  }
  if (stage_camera) stage_camera->set_active(false);
  // Closing with a turn button still held would otherwise leave the offset set for the next
  // opening.
  set_offset(0.0f);
  // Said once the panel has slid out and takes no more taps: what a test of the screens waits for.
  engine::log_debug("shop: closed");
}

}  // namespace KestrelQuiverfall
