#pragma once
// A stand-alone review prompt: it asks once when it first becomes active and again on every
// OpenReview() (a button can bind to it by name).
#include "platform/core/game_object.h"

class GoogleInAppReview : public engine::Component {
 public:
  void OpenReview();
  void start() override;
};
