#pragma once
// A window in the interface through which a camera's view is seen: the camera's view is framed
// for the element's rectangle (see Camera::frame), so what the camera looks at sits in the
// window at every screen shape.
#include "platform/core/game_object.h"

namespace engine {

class UiCameraFrame : public Component {
 public:
  /// The object carrying the Camera.
  Ref<GameObject> camera;

  /// After the frame's animations and layout changes, before the scene is drawn.
  void late_update() override;
};

}  // namespace engine
