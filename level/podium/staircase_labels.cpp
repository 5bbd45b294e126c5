#include "level/podium/staircase_labels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "level/podium/podium.h"
#include "platform/core/engine.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/ui/ui_canvas.h"

namespace KestrelQuiverfall {

bool StaircaseLabels::Box::overlaps(const Box& o, float room) const {
  return min.x < o.max.x + room && o.min.x < max.x + room && min.y < o.max.y + room &&
         o.min.y < max.y + room;
}

bool StaircaseLabels::screen_box(const engine::Transform& label, glm::vec2 size,
                                 const engine::Camera& camera, float aspect, Box& out) {
  const glm::mat4& view = camera.transform().local_to_world();
  const glm::vec3 right = glm::normalize(glm::vec3(view[0]));
  const glm::vec3 up = glm::normalize(glm::vec3(view[1]));
  const glm::vec3 centre(label.local_to_world()[3]);
  const glm::vec2 half = size * 0.5f * label.lossy_scale().x;
  out.min = glm::vec2(1e30f);
  out.max = glm::vec2(-1e30f);
  // The label stands parallel to the screen, so its corners make the whole of its box.
  for (const float sx : {-1.0f, 1.0f})
    for (const float sy : {-1.0f, 1.0f}) {
      const std::optional<glm::vec2> at =
          camera.screen_point(centre + right * (sx * half.x) + up * (sy * half.y), aspect);
      if (!at) return false;
      const glm::vec2 p(at->x * aspect, at->y);
      out.min = glm::min(out.min, p);
      out.max = glm::max(out.max, p);
    }
  return true;
}

void StaircaseLabels::gather() {
  gathered_ = true;
  for (Podium* step : game_object().get_components_in_children<Podium>(true)) {
    engine::Transform* papa = step->text_papa.get();
    if (!papa) continue;
    for (engine::Transform* child : papa->children()) {
      Label label;
      label.index = static_cast<int>(labels_.size());
      label.step = step;
      label.text = child->game_object().get_component<engine::TextMesh>();
      if (!label.text) continue;
      label.plates = child->game_object().get_components_in_children<engine::MeshRenderer>(true);
      labels_.push_back(std::move(label));
    }
  }
  order_.clear();
  for (Label& label : labels_) order_.push_back(&label);
  // Room for every frame's lists from the first, so that a frame allocates nothing.
  kept_.reserve(labels_.size());
  steps_.reserve(labels_.size());
}

float StaircaseLabels::screen_aspect() const {
  // Every canvas spans the whole window, and the game's camera draws over all of it.
  const engine::Canvas* canvas = world().find_first<engine::Canvas>();
  const glm::vec2 area = canvas ? canvas->area() : glm::vec2(0.0f);
  return area.y > 0.0f ? area.x / area.y : 9.0f / 16.0f;
}

void StaircaseLabels::late_update() {
  const engine::Camera* camera = engine::Camera::drawing(world());
  if (!camera) return;
  // The first look at the staircase shows it laid out at once, not fading into shape.
  const bool first_look = !gathered_;
  if (first_look) gather();
  if (labels_.empty()) return;
  const float aspect = screen_aspect();
  const glm::mat4& view = camera->transform().local_to_world();
  const glm::vec3 eye(view[3]);
  const glm::vec3 forward = glm::normalize(glm::vec3(view[2]));

  // The swarm stands on the highest step it has come onto; the next one is the one it makes for.
  std::vector<const Podium*>& steps = steps_;
  steps.clear();
  int on = -1;
  for (const Label& label : labels_) {
    if (steps.empty() || steps.back() != label.step) steps.push_back(label.step);
    if (label.step->climbed) on = static_cast<int>(steps.size()) - 1;
  }
  auto by_swarm = [&](const Podium* step) {
    for (int i = std::max(on, 0); i <= on + 1 && i < static_cast<int>(steps.size()); ++i)
      if (steps[static_cast<std::size_t>(i)] == step) return true;
    return false;
  };
  for (Label& label : labels_) {
    const engine::Transform& t = label.text->transform();
    // The top step is the goal of every run: the player should see how high it goes.
    const bool top = label.step == steps.back();
    label.rank = label.step->lit ? 0 : by_swarm(label.step) ? 1 : top ? 2 : 3;
    label.depth = glm::dot(glm::vec3(t.local_to_world()[3]) - eye, forward);
    label.placed =
        label.text->is_active_and_enabled() && screen_box(t, label_box, *camera, aspect, label.box);
  }
  // A plain sort with a last tie-break by the gathering order: a stable sort would take a buffer
  // from the heap every frame.
  std::sort(order_.begin(), order_.end(), [](const Label* a, const Label* b) {
    if (a->rank != b->rank) return a->rank < b->rank;
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->index < b->index;
  });

  // Room is handed out in that order: a label keeps it unless one that matters more needs it.
  std::vector<const Label*>& kept = kept_;
  kept.clear();
  for (Label* label : order_) {
    if (!label->placed) {
      label->wanted = true;  // behind the camera: in nobody's way
      continue;
    }
    const float height = label->box.max.y - label->box.min.y;
    const float extra = label->wanted ? 0.0f : return_room * height;
    label->wanted = std::none_of(kept.begin(), kept.end(), [&](const Label* other) {
      const float room = gap * std::min(height, other->box.max.y - other->box.min.y);
      return label->box.overlaps(other->box, room + extra);
    });
    if (label->wanted) kept.push_back(label);
  }

  // A label fades in only where those it would cover have faded out, so two never show at once
  // over each other.
  const float dt = static_cast<float>(engine().time().real_delta);
  const float step = fade_seconds > 0.0f && !first_look ? dt / fade_seconds : 1.0f;
  for (Label& label : labels_) {
    if (!label.wanted) {
      label.alpha = std::max(0.0f, label.alpha - step);
    } else {
      const bool blocked =
          label.placed && std::any_of(labels_.begin(), labels_.end(), [&](const Label& other) {
            return !other.wanted && other.placed && other.alpha > 0.0f &&
                   label.box.overlaps(other.box, 0.0f);
          });
      if (!blocked) label.alpha = std::min(1.0f, label.alpha + step);
    }
    label.text->color.a = label.alpha;
    for (engine::MeshRenderer* plate : label.plates) plate->tint.a = label.alpha;
  }
}

std::string StaircaseLabels::check_layout() const {
  if (!(label_box.x > 0.0f && label_box.y > 0.0f))
    return "staircase label_box must be wider and taller than nothing";
  return {};
}

}  // namespace KestrelQuiverfall
