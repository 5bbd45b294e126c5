/*
 * Projects the four corners of each enabled, non-empty text label through the drawing camera and
 * reports the window rectangle that encloses them as JSON. The camera and its aspect are settled
 * once, before the walk over the labels. Alpha is the label's own colour, without the distance
 * fading.
 */
#include "platform/render/scene_text_report.h"

#include <optional>

#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/scene/mesh_renderer.h"

namespace engine {

namespace {
std::string path_of(const GameObject& o) {
  std::string path = o.name();
  // Parents are prepended, so the root comes first: a/b/c for c under b under a.
  for (const Transform* p = o.transform().parent(); p; p = p->parent())
    path = p->game_object().name() + "/" + path;
  return path;
}
}  // namespace

nlohmann::json scene_text_report(World& world, const Renderer* renderer, int screen_width,
                                 int screen_height) {
  nlohmann::json out = nlohmann::json::array();
  const Camera* camera = Camera::drawing(world);
  if (!camera || screen_width <= 0 || screen_height <= 0) return out;
  const glm::vec2 screen(static_cast<float>(screen_width), static_cast<float>(screen_height));
  const glm::vec2 framed = screen * glm::vec2(camera->frame.z, camera->frame.w);
  const float aspect = framed.y > 0.0f ? framed.x / framed.y : 1.0f;
  world.for_each<TextMesh>([&](TextMesh& text) {
    if (!text.enabled() || text.text.empty()) return;
    // Letters are laid out centred on the origin: `size` the height of the capitals.
    const float width = renderer ? renderer->measure_text(text.text, text.size) : 0.0f;
    const glm::mat4& placed = text.transform().local_to_world();
    // Starts inverted, so the first corner sets both bounds; a rotated label gets its upright
    // bounding box.
    glm::vec2 low(1e30f), high(-1e30f);
    for (const float sx : {-0.5f, 0.5f})
      for (const float sy : {-0.5f, 0.5f}) {
        const glm::vec3 corner(placed * glm::vec4(sx * width, sy * text.size, 0.0f, 1.0f));
        const std::optional<glm::vec2> at = camera->screen_point(corner, aspect);
        // One such corner drops the whole label, since this leaves the lambda before an entry is
        // pushed.
        if (!at) return;  // behind the camera: not on screen
        // From the framed part of the window to the whole of it, y from the top.
        const glm::vec2 f(camera->frame.x + at->x * camera->frame.z,
                          camera->frame.y + at->y * camera->frame.w);
        // In an 800 x 600 window with frame (0.5, 0, 0.5, 1), a point at (0.5, 0.75) gives f =
        // (0.75, 0.75) and lands on pixel (600, 150).
        const glm::vec2 p(f.x * screen.x, (1.0f - f.y) * screen.y);
        low = glm::min(low, p);
        high = glm::max(high, p);
      }
    nlohmann::json entry;
    entry["path"] = path_of(text.game_object());
    entry["text"] = text.text;
    entry["alpha"] = text.color.a;
    entry["fade_near"] = text.fade_near;
    entry["rect"] = {low.x, low.y, high.x, high.y};
    out.push_back(std::move(entry));
  });
  return out;
}

}  // namespace engine
