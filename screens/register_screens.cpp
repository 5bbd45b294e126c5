/*
 * Ties the screens' classes to the names that scene data uses for them. Each add call gives a
 * component its name, then lists the members that can be set or called by name. The strings are
 * keys, so changing one here breaks the data that uses it, even if the member keeps its name.
 * Members left out are worked out at run time or called directly from code. Two templates share
 * the lists of classes registered under two names.
 */
#include "screens/register_screens.h"

#include "platform/core/registry.h"
#include "platform/ui/ui.h"
#include "screens/button_helper.h"
#include "screens/coin_animation.h"
#include "screens/game_ui_controller.h"
#include "screens/login_controller.h"
#include "screens/missioin_success_helper.h"
#include "screens/mission_failed_helper.h"
#include "screens/page_view.h"
#include "screens/save_notice_helper.h"
#include "screens/set_layer_helper.h"
#include "screens/shop_item_helper.h"
#include "screens/shop_layer_helper.h"
#include "screens/shop_page_count_item_helper.h"
#include "screens/stage_helper.h"
#include "screens/upgrade_animation_helper.h"
#include "screens/upgrade_helper.h"

namespace KestrelQuiverfall {

namespace {

// T is the registered class, while the member pointers belong to PageView, so one list serves both
// names. The scroll view, the page positions and the glide state are left out because awake, start
// and the drag methods fill them in.
template <class T>
void page_view_fields(engine::TypeBuilder<T> b) {
  b.field("smooting", &PageView::smooting)
      .field("sensitivity", &PageView::sensitivity)
      .handler("OnBeginDrag", &PageView::OnBeginDrag)
      .handler("OnEndDrag", &PageView::OnEndDrag);
}

// The members are those of CoinFlightBase, so both coin components take the same settings and a
// field added here reaches both. Spellings such as startRangeOffect are part of the key and have
// to match the data.
template <class T>
void coin_flight_fields(engine::TypeBuilder<T> b) {
  b.field("mCoinPrefab", &CoinFlightBase::mCoinPrefab)
      .field("mRate", &CoinFlightBase::mRate)
      .field("mMoveSpeed", &CoinFlightBase::mMoveSpeed)
      .field("mMoveSpeedCurve", &CoinFlightBase::mMoveSpeedCurve)
      .field("mRotateSpeed", &CoinFlightBase::mRotateSpeed)
      .field("startRangeOffect", &CoinFlightBase::startRangeOffect)
      .field("Textpos", &CoinFlightBase::Textpos)
      .field("Textpos1", &CoinFlightBase::Textpos1);
}

}  // namespace

// The toolkit is added only if "Canvas" is not yet known, so a registry that already holds it is
// not given the same components twice. That one name stands for the whole set.
void register_screens_components(engine::Registry& registry) {
  // The interface toolkit's own components: every screen template is built from them.
  if (!registry.find("Canvas")) engine::register_ui_components(registry);

  // can_start_game is both a field with a starting value and a run-time switch: the settings panel
  // turns it off when it comes in and on again when it has left. The other screens reach this
  // component through GameUIController::instance, not through a field of their own.
  registry.add<GameUIController>("GameUIController")
      .field("can_start_game", &GameUIController::can_start_game)
      .field("coin_text", &GameUIController::coin_text)
      .field("level_text", &GameUIController::level_text)
      .field("btn_start", &GameUIController::btn_start)
      .field("btn_set", &GameUIController::btn_set)
      .field("btn_shop", &GameUIController::btn_shop)
      .field("btn_arrow", &GameUIController::btn_arrow)
      .field("btn_coin", &GameUIController::btn_coin)
      .field("item_tips", &GameUIController::item_tips)
      .field("item_hand", &GameUIController::item_hand)
      .field("set_layer", &GameUIController::set_layer)
      .field("shop_layer", &GameUIController::shop_layer)
      .field("success_layer", &GameUIController::success_layer)
      .field("failed_layer", &GameUIController::failed_layer)
      .field("arrow", &GameUIController::arrow)
      .field("coin", &GameUIController::coin)
      .field("coin_player", &GameUIController::coin_player)
      .field("more", &GameUIController::more)
      .field("share", &GameUIController::share)
      .handler("on_click_start", &GameUIController::on_click_start)
      .handler("on_click_set", &GameUIController::on_click_set)
      .handler("on_click_shop", &GameUIController::on_click_shop)
      .handler("on_show_ui_finished", &GameUIController::on_show_ui_finished)
      .handler("clean_arrow", &GameUIController::clean_arrow)
      .handler("hide_ui", &GameUIController::hide_ui)
      .handler("show_ui", &GameUIController::show_ui);

  // There are no handlers, as the notices work from awake, update and the record's signal. The two
  // texts and the duration have defaults in the class, so data needs to give them only to change
  // them.
  registry.add<SaveNoticeHelper>("SaveNoticeHelper")
      .field("notice", &SaveNoticeHelper::notice)
      .field("repair_notice", &SaveNoticeHelper::repair_notice)
      .field("repair_text", &SaveNoticeHelper::repair_text)
      .field("repaired_words", &SaveNoticeHelper::repaired_words)
      .field("lost_words", &SaveNoticeHelper::lost_words)
      .field("repair_seconds", &SaveNoticeHelper::repair_seconds);

  // The handler key on_click_start is also used by GameUIController; each entry points to the
  // method of its own class.
  registry.add<LoginController>("LoginController")
      .handler("on_click_start", &LoginController::on_click_start);

  // coin and is_get belong to a single result and are not offered as fields.
  // show_video_success_with_double_rewarded and success_ready_to_out_stage are not handlers
  // either, so they can be reached from code but not by name. The doubled "i" in the component
  // name is part of the key.
  registry.add<MissioinSuccessHelper>("MissioinSuccessHelper")
      .field("double_get_text", &MissioinSuccessHelper::double_get_text)
      .field("default_get_text", &MissioinSuccessHelper::default_get_text)
      .field("reward_text", &MissioinSuccessHelper::reward_text)
      .field("multiplier_text", &MissioinSuccessHelper::multiplier_text)
      .field("item", &MissioinSuccessHelper::item)
      .field("doub", &MissioinSuccessHelper::doub)
      .field("def", &MissioinSuccessHelper::def)
      .handler("init_self", &MissioinSuccessHelper::init_self)
      .handler("on_item_in_stage", &MissioinSuccessHelper::on_item_in_stage)
      .handler("on_click_default", &MissioinSuccessHelper::on_click_default)
      .handler("on_click_double", &MissioinSuccessHelper::on_click_double)
      .handler("on_item_out_stage", &MissioinSuccessHelper::on_item_out_stage);

  // All three steps of the failure screen are bound by name, and on_click_restart does not call
  // on_layer_out_stage itself. If that last handler were not bound, the exit clip would play but
  // the layer would stay active and the track would not come back.
  registry.add<MissionFailedHelper>("MissionFailedHelper")
      .handler("on_layer_in_stage", &MissionFailedHelper::on_layer_in_stage)
      .handler("on_click_restart", &MissionFailedHelper::on_click_restart)
      .handler("on_layer_out_stage", &MissionFailedHelper::on_layer_out_stage);

  // Both coin names get the same list from the shared template; they differ only in the class that
  // is created.
  coin_flight_fields(registry.add<CoinAnimation>("CoinAnimation"));
  coin_flight_fields(registry.add<Coin_Animation>("Coin_Animation"));

  // update_self is a handler here, so a refresh can be asked for by name as well as from code.
  registry.add<UpgradeHelper>("UpgradeHelper")
      .field("type", &UpgradeHelper::type)
      .field("image", &UpgradeHelper::image)
      .field("free", &UpgradeHelper::free)
      .field("button", &UpgradeHelper::button)
      .field("image_fram", &UpgradeHelper::image_fram)
      .field("consume", &UpgradeHelper::consume)
      .field("level", &UpgradeHelper::level)
      .field("animation_helper", &UpgradeHelper::animation_helper)
      .handler("update_self", &UpgradeHelper::update_self)
      .handler("on_click_me", &UpgradeHelper::on_click_me);

  // Registered by name alone, with nothing to set and nothing to call by name.
  registry.add<UpgradeAnimationHelper>("UpgradeAnimationHelper");

  // state_fram is one field holding two sprite names in a fixed order, the "on" face first;
  // swapping them would show each switch with the wrong face. The update methods are not handlers,
  // since init_self and the click methods run them.
  registry.add<SetLayerHelper>("SetLayerHelper")
      .field("sound_state", &SetLayerHelper::sound_state)
      .field("vibrate_state", &SetLayerHelper::vibrate_state)
      .field("music_state", &SetLayerHelper::music_state)
      .field("state_fram", &SetLayerHelper::state_fram)
      .handler("init_self", &SetLayerHelper::init_self)
      .handler("on_click_sound", &SetLayerHelper::on_click_sound)
      .handler("on_click_vibrate", &SetLayerHelper::on_click_vibrate)
      .handler("on_click_music", &SetLayerHelper::on_click_music)
      .handler("on_click_close", &SetLayerHelper::on_click_close)
      .handler("on_set_layer_in_stage", &SetLayerHelper::on_set_layer_in_stage)
      .handler("on_set_layer_out_stage", &SetLayerHelper::on_set_layer_out_stage);
  // Only fields are listed, so nothing in this component can be called by name.
  registry.add<ButtonHelper>("ButtonHelper")
      .field("on_main", &ButtonHelper::on_main)
      .field("is_left", &ButtonHelper::is_left)
      .field("papa", &ButtonHelper::papa);

  // on_click_item is not among the handlers because it needs the index of the tapped skin;
  // ShopItemHelper calls it directly through its papa reference. The open, in-stage and out-stage
  // steps are three separate handlers, each bound on its own.
  registry.add<ShopLayerHelper>("ShopLayerHelper")
      .field("arrow_group", &ShopLayerHelper::arrow_group)
      .field("enemy_group", &ShopLayerHelper::enemy_group)
      .field("btn_unlock_arrow", &ShopLayerHelper::btn_unlock_arrow)
      .field("stage", &ShopLayerHelper::stage)
      .field("page_count_item", &ShopLayerHelper::page_count_item)
      .field("page_item", &ShopLayerHelper::page_item)
      .field("skin_item", &ShopLayerHelper::skin_item)
      .field("arrow_count", &ShopLayerHelper::arrow_count)
      .field("btn_arrow", &ShopLayerHelper::btn_arrow)
      .field("btn_enemy", &ShopLayerHelper::btn_enemy)
      .field("btn_arrow_fram", &ShopLayerHelper::btn_arrow_fram)
      .field("btn_enemy_fram", &ShopLayerHelper::btn_enemy_fram)
      .field("arrow_view", &ShopLayerHelper::arrow_view)
      .field("arrow_page_count_papa", &ShopLayerHelper::arrow_page_count_papa)
      .field("page_count_fram", &ShopLayerHelper::page_count_fram)
      .field("player", &ShopLayerHelper::player)
      .field("stage_camera", &ShopLayerHelper::stage_camera)
      .handler("on_click_get", &ShopLayerHelper::on_click_get)
      .handler("on_click_arrow", &ShopLayerHelper::on_click_arrow)
      .handler("on_click_enemy", &ShopLayerHelper::on_click_enemy)
      .handler("on_click_close", &ShopLayerHelper::on_click_close)
      .handler("on_shop_open", &ShopLayerHelper::on_shop_open)
      .handler("on_shop_in_stage", &ShopLayerHelper::on_shop_in_stage)
      .handler("on_shop_out_stage", &ShopLayerHelper::on_shop_out_stage);

  // index and papa are not fields because init_self sets them when the tile is set up. init_self
  // also overwrites type, so a value from the data lasts only until then. init_self takes
  // arguments and is called from code, which leaves the tap as the only handler.
  registry.add<ShopItemHelper>("ShopItemHelper")
      .field("type", &ShopItemHelper::type)
      .field("silhouette", &ShopItemHelper::silhouette)
      .field("choice_tips", &ShopItemHelper::choice_tips)
      .field("locked_tips", &ShopItemHelper::locked_tips)
      .field("need", &ShopItemHelper::need)
      .field("locked_tips_fram", &ShopItemHelper::locked_tips_fram)
      .handler("on_click_me", &ShopItemHelper::on_click_me);

  // The tap is the only member open to data.
  registry.add<ShopPageCountItemHelper>("ShopPageCountItemHelper")
      .handler("on_click_me", &ShopPageCountItemHelper::on_click_me);

  // Takes two settings and has no handlers.
  registry.add<StageHelper>("StageHelper")
      .field("late", &StageHelper::late)
      .field("camera", &StageHelper::camera);

  // Both names lead to the same paging code; KestrelPageView adds no members, so scenes using
  // either name behave alike.
  page_view_fields(registry.add<PageView>("PageView"));
  page_view_fields(registry.add<KestrelPageView>("KestrelPageView"));
}

}  // namespace KestrelQuiverfall
