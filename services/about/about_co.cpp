/*
 * Writes the version text at start, then leaves the button without this class's click handler
 * until OnInit() has waited one second; the handler it adds destroys the whole object.
 */
#include "services/about/about_co.h"

#include "platform/core/engine.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "services/ads/iron_manager.h"

void AboutCo::start() {
  if (_verText) _verText->text = IronManager::Instance(engine())->sdkVer;
  start_sequence(OnInit());
}

engine::Sequence AboutCo::OnInit() {
  co_await engine::wait_seconds(1.0);
  if (auto* button = get_component<engine::UiButton>()) {
    const engine::Ref<AboutCo> self(this);
    button->add_on_click([self] {
      if (self) self->onClickBtn();
    });
  }
}

void AboutCo::onClickBtn() { world().destroy(game_object()); }
