#pragma once
// The about panel: shows the service kit's version; a tap closes it, but only after its first
// second, so the taps that opened it cannot close it at once.
#include "platform/core/game_object.h"
#include "platform/core/sequence.h"

namespace engine {
class UiText;
}

class AboutCo : public engine::Component {
 public:
  engine::Ref<engine::UiText> _verText;

  /// Closes the panel.
  void onClickBtn();

  void start() override;

 private:
  engine::Sequence OnInit();
};
