#include "platform/ui/ui_camera_frame.h"

#include "platform/scene/mesh_renderer.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_frame.h"

namespace engine {

void UiCameraFrame::late_update() {
  Camera* cam = camera ? camera->get_component<Camera>() : nullptr;
  UiFrame frame;
  Canvas* canvas = nullptr;
  if (!cam || !ui_frame_of(game_object(), frame, &canvas) || !canvas) return;
  // The canvas spans the whole window with one scale on both axes: its fractions are the
  // window's, and its units' ratio is the pixels'.
  const glm::vec2 area = canvas->area();
  const UiBox box = frame.box();
  const glm::vec2 size = box.size();
  if (!(area.x > 0.0f) || !(area.y > 0.0f) || !(size.x > 0.0f) || !(size.y > 0.0f)) return;
  cam->frame = {box.min.x / area.x, box.min.y / area.y, size.x / area.x, size.y / area.y};
  cam->frame_aspect = size.x / size.y;
}

}  // namespace engine
