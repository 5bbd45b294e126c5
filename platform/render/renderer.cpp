#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/render/model.h"
#include "platform/render/utf8.h"

namespace engine {

void CameraView::set_perspective(const glm::mat4& camera_world, float fov_y_degrees,
                                 float near_plane, float far_plane, glm::vec4 frame) {
  view = glm::inverse(camera_world);
  if (!(frame.z > 0.0f) || !(frame.w > 0.0f)) frame = {0.0f, 0.0f, 1.0f, 1.0f};
  const glm::vec2 size = glm::vec2(viewport) * glm::vec2(frame.z, frame.w);
  const float aspect = size.y > 0.0f ? size.x / size.y : 1.0f;
  // Left-handed, so that a camera looking along +z has +x on the right, as the transforms have it.
  projection = glm::perspectiveLH_NO(glm::radians(fov_y_degrees), aspect, near_plane, far_plane);
  // The view's square of device coordinates squeezed into the frame's part of the viewport.
  glm::mat4 to_frame(1.0f);
  to_frame[0][0] = frame.z;
  to_frame[1][1] = frame.w;
  to_frame[3][0] = 2.0f * frame.x + frame.z - 1.0f;
  to_frame[3][1] = 2.0f * frame.y + frame.w - 1.0f;
  projection = to_frame * projection;
}

glm::mat4 look_at_placement(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up) {
  glm::vec3 forward = target - eye;
  forward = glm::length(forward) > 1e-6f ? glm::normalize(forward) : glm::vec3(0, 0, 1);
  glm::vec3 right = glm::cross(up, forward);
  // Looking straight up or down: any right will do.
  right = glm::length(right) > 1e-6f ? glm::normalize(right) : glm::vec3(1, 0, 0);
  const glm::vec3 true_up = glm::cross(forward, right);
  glm::mat4 m(1.0f);
  m[0] = glm::vec4(right, 0.0f);
  m[1] = glm::vec4(true_up, 0.0f);
  m[2] = glm::vec4(forward, 0.0f);
  m[3] = glm::vec4(eye, 1.0f);
  return m;
}

void CameraView::look_at(const glm::vec3& eye, const glm::vec3& target, float fov_y_degrees,
                         float near_plane, float far_plane) {
  set_perspective(look_at_placement(eye, target), fov_y_degrees, near_plane, far_plane);
}

glm::vec3 CameraView::eye() const { return glm::vec3(glm::inverse(view)[3]); }

float ui_scale(glm::ivec2 viewport, glm::vec2 reference, float match) {
  if (viewport.x <= 0 || viewport.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1.0f;
  // Blend in log space so that a window twice as wide and half as tall keeps the scale.
  const float w = std::log2(static_cast<float>(viewport.x) / reference.x);
  const float h = std::log2(static_cast<float>(viewport.y) / reference.y);
  return std::exp2(w + (h - w) * std::clamp(match, 0.0f, 1.0f));
}

int visible_glyphs(const std::u32string& text) {
  int n = 0;
  for (char32_t c : text)
    if (c != U' ' && c != U'\n' && c != U'\t' && c != U'\r') ++n;
  return n;
}

namespace {
// Calls `emit(run)` for each run in order; no list, so that counting them costs nothing.
template <class Emit>
void cut_ui_runs(const FrameList& frame, Emit&& emit) {
  UiRun run{0, 0, 0};
  bool open = false;
  for (std::size_t i = 0; i < frame.ui_order.size(); ++i) {
    const UiItem& item = frame.ui_order[i];
    const TextureId tex = item.kind == UiItem::Rect ? frame.ui_rects[item.index].texture : 0;
    if (open && item.clip == run.clip && (tex == 0 || run.texture == 0 || run.texture == tex)) {
      run.end = i + 1;
      if (tex != 0) run.texture = tex;
    } else {
      if (open) emit(run);
      run = {i, i + 1, tex, item.clip};
      open = true;
    }
  }
  if (open) emit(run);
}
}  // namespace

void ui_runs(const FrameList& frame, std::vector<UiRun>& runs) {
  runs.clear();
  cut_ui_runs(frame, [&](const UiRun& run) { runs.push_back(run); });
}

std::size_t ui_run_count(const FrameList& frame) {
  std::size_t n = 0;
  cut_ui_runs(frame, [&](const UiRun&) { ++n; });
  return n;
}

int count_draw_calls(const FrameList& frame, bool instancing) {
  int calls = 1;  // the sky
  for (std::size_t b = 0; b < frame.batch_count; ++b) {
    const MeshBatch& batch = frame.batches[b];
    const int per = instancing ? 1 : static_cast<int>(batch.instances.size());
    if (batch.translucent) {
      calls += (batch.opaque_indices + batch.translucent_indices > 0 ? 1 : 0) * per;
    } else {
      calls += ((batch.opaque_indices > 0 ? 1 : 0) + (batch.translucent_indices > 0 ? 1 : 0)) * per;
    }
  }
  if (!frame.shadows.empty()) ++calls;
  if (!frame.texts_3d.empty()) ++calls;
  if (!frame.particles.empty()) ++calls;
  calls += static_cast<int>(ui_run_count(frame));
  return calls;
}

Renderer::Renderer(std::string content_root) : content_root_(std::move(content_root)) {}

TextureId Renderer::create_texture(std::span<const std::uint8_t>, glm::ivec2) {
  log_error("render: this backend cannot make pictures from pixels");
  return 0;
}

Renderer::~Renderer() = default;

bool Renderer::save_picture(TextureId id, const std::string& path) {
  log_error("render: cannot write " + path + " from picture " + std::to_string(id) +
            ": this renderer keeps no pixels");
  return false;
}

MeshId Renderer::mesh(const std::string& name) {
  if (auto it = by_name_.find(name); it != by_name_.end()) return it->second;
  // Names come from templates: keep them inside the models folder.
  const bool plain = !name.empty() && name.find("..") == std::string::npos && name.front() != '/' &&
                     name.find('\\') == std::string::npos;
  ModelResult model;
  if (plain) {
    model = load_model_file(content_root_ + "/models/" + name + ".json");
  } else {
    model.error = "render: model name '" + name + "' is not a plain name";
  }
  MeshId id;
  if (model.ok) {
    // Shared corners are shaded once: a crowd of arrows is mostly corners.
    for (MeshData* version : {&model.mesh, &model.low, &model.mid}) version->weld();
    id = add_mesh(std::move(model.mesh));
    if (!model.low.vertices.empty()) {
      const MeshId low = add_mesh(std::move(model.low));
      far_[id - 1] = low;
    }
    if (!model.mid.vertices.empty()) {
      const MeshId mid = add_mesh(std::move(model.mid));
      mid_[id - 1] = mid;
    }
  } else {
    log_error(model.error + " (drawing a fallback cube instead)");
    if (fallback_ == 0) fallback_ = add_mesh(fallback_cube_mesh());
    id = fallback_;
  }
  by_name_.emplace(name, id);
  return id;
}

MeshId Renderer::add_mesh(MeshData data) {
  if (!free_ids_.empty()) {
    const MeshId id = free_ids_.back();
    free_ids_.pop_back();
    meshes_[id - 1] = std::move(data);
    far_[id - 1] = 0;
    mid_[id - 1] = 0;
    upload_mesh(id, meshes_[id - 1]);
    return id;
  }
  meshes_.push_back(std::move(data));
  far_.push_back(0);
  mid_.push_back(0);
  const auto id = static_cast<MeshId>(meshes_.size());
  upload_mesh(id, meshes_.back());
  return id;
}

void Renderer::release_mesh(MeshId id) {
  if (id == 0 || id > meshes_.size() ||
      std::find(free_ids_.begin(), free_ids_.end(), id) != free_ids_.end())
    return;
  meshes_[id - 1] = MeshData{};
  far_[id - 1] = 0;
  mid_[id - 1] = 0;
  upload_mesh(id, meshes_[id - 1]);  // an empty upload frees the backend's copy
  free_ids_.push_back(id);
}

void Renderer::replace_mesh(MeshId id, MeshData data) {
  if (id == 0 || id > meshes_.size()) {
    log_error("render: replace_mesh on unknown mesh " + std::to_string(id));
    return;
  }
  meshes_[id - 1] = std::move(data);
  far_[id - 1] = 0;  // the new shape has no far or middle version
  mid_[id - 1] = 0;
  upload_mesh(id, meshes_[id - 1]);
}

MeshId Renderer::build_ribbon(const std::vector<glm::vec3>& points, const RibbonStyle& style,
                              MeshId reuse) {
  MeshData data = build_ribbon_mesh(points, style);
  if (reuse != 0 && reuse <= meshes_.size()) {
    replace_mesh(reuse, std::move(data));
    return reuse;
  }
  return add_mesh(std::move(data));
}

const MeshData* Renderer::mesh_data(MeshId id) const {
  return id == 0 || id > meshes_.size() ? nullptr : &meshes_[id - 1];
}

void Renderer::begin_frame(const CameraView& camera) {
  for (std::size_t b = 0; b < frame_.batch_count; ++b) {
    MeshBatch& batch = frame_.batches[b];
    const std::size_t key = batch_key(batch.mesh, batch.unlit, batch.translucent, batch.outlined);
    batch_slot_[key] = -1;
    kept_instances_[key].swap(batch.instances);  // the key's list goes back to the key
  }
  frame_.camera = camera;
  frame_.batch_count = 0;
  eye_ = camera.eye();
  // A perspective projection's [1][1] is 1 / tan(fov / 2); an orthographic one has w = 1.
  const bool perspective = camera.projection[3][3] == 0.0f;
  pixels_per_unit_at_1_ =
      perspective ? camera.projection[1][1] * static_cast<float>(camera.viewport.y) * 0.5f : 0.0f;
  // The sides of the view as planes facing inwards (from the rows of projection * view), for
  // culling mesh instances by their bounding spheres.
  const glm::mat4 clip = camera.projection * camera.view;
  auto row = [&](int r) { return glm::vec4(clip[0][r], clip[1][r], clip[2][r], clip[3][r]); };
  const glm::vec4 planes[6] = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                               row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  // Only a perspective camera is culled: a bare view (identity projection) is no camera at all.
  cull_ = culling_ && camera.projection[3][3] == 0.0f;
  for (int i = 0; i < 6; ++i) {
    const float length = glm::length(glm::vec3(planes[i]));
    if (length < 1e-8f) cull_ = false;  // a degenerate view: draw everything
    frustum_[i] = length > 0.0f ? planes[i] / length : planes[i];
  }
  // Past the fog's end a model is the fog's colour all over, and the horizon behind it is too:
  // it cannot be seen, so it is not drawn (on a long straight a third of the scenery).
  hidden_by_fog_ = cull_ && camera.fog_end > camera.fog_start ? camera.fog_end : 0.0f;
  // Last frame's decoded texts keep their room for this frame's. Drawn in the same order (3D
  // first, then the UI), the n-th text of this frame takes the n-th of the last, which most often
  // is the same label and so already has room for it: stacked in reverse, taken from the back.
  for (auto t = frame_.ui_texts.rbegin(); t != frame_.ui_texts.rend(); ++t)
    give_back_text(std::move(t->text));
  for (auto t = frame_.texts_3d.rbegin(); t != frame_.texts_3d.rend(); ++t)
    give_back_text(std::move(t->text));
  frame_.shadows.clear();
  frame_.texts_3d.clear();
  frame_.particles.clear();
  frame_.ui_rects.clear();
  frame_.ui_texts.clear();
  frame_.ui_order.clear();
  frame_.ui_clips.clear();
  ui_clip_ = -1;
  building_ = {};
  in_frame_ = true;
}

MeshBatch& Renderer::batch_for(MeshId mesh, unsigned flags, bool translucent) {
  const bool unlit = (flags & kDrawUnlit) != 0;
  // An unlit mesh has no edges to shade: it keeps its one batch.
  const bool outlined = !unlit && (flags & kDrawOutlined) != 0;
  const std::size_t key = batch_key(mesh, unlit, translucent, outlined);
  if (batch_slot_.size() <= key) {
    batch_slot_.resize((meshes_.size() + 1) * kPasses, -1);
    kept_instances_.resize(batch_slot_.size());
  }
  int& slot = batch_slot_[key];
  if (slot < 0) {
    if (frame_.batches.size() <= frame_.batch_count) frame_.batches.emplace_back();
    MeshBatch& b = frame_.batches[frame_.batch_count];
    const MeshData& data = meshes_[mesh - 1];
    b.mesh = mesh;
    b.unlit = unlit;
    b.translucent = translucent;
    b.outlined = outlined;
    b.opaque_indices = data.opaque_index_count;
    b.translucent_indices =
        static_cast<std::uint32_t>(data.indices.size()) - data.opaque_index_count;
    // Each (mesh, pass) keeps its own list from frame to frame: a batch slot serves another mesh
    // when the first-use order changes, and its list would have to grow again.
    b.instances.swap(kept_instances_[key]);
    b.instances.clear();
    slot = static_cast<int>(frame_.batch_count++);
  }
  return frame_.batches[static_cast<std::size_t>(slot)];
}

void Renderer::reserve_instances(MeshId mesh, std::size_t count, unsigned flags, bool may_fade) {
  if (mesh == 0 || mesh > meshes_.size() || count == 0) return;
  const bool unlit = (flags & kDrawUnlit) != 0;
  const bool outlined = !unlit && (flags & kDrawOutlined) != 0;
  if (batch_slot_.size() < (meshes_.size() + 1) * kPasses) {
    batch_slot_.resize((meshes_.size() + 1) * kPasses, -1);
    kept_instances_.resize(batch_slot_.size());
  }
  for (const MeshId drawn : {mesh, far_version(mesh), mid_version(mesh)}) {
    if (drawn == 0) continue;
    for (const bool translucent : {false, true}) {
      if (translucent && !may_fade) continue;
      const std::size_t key = batch_key(drawn, unlit, translucent, outlined);
      // A list of this frame's batches is the batch's until the next frame gives it back.
      const int slot = batch_slot_[key];
      std::vector<MeshInstance>& list =
          slot >= 0 ? frame_.batches[static_cast<std::size_t>(slot)].instances
                    : kept_instances_[key];
      if (list.capacity() == 0) ++kinds_with_room_;
      if (list.capacity() < count) list.reserve(count);
    }
  }
  // And a batch for each of them: a frame that shows more kinds at once than any before (a new
  // level's scenery, far and near) must not grow the list mid-run.
  if (frame_.batches.size() < kinds_with_room_) frame_.batches.resize(kinds_with_room_);
}

void Renderer::draw_mesh(MeshId mesh, const glm::mat4& world, const glm::vec4& tint,
                         unsigned flags) {
  if (!in_frame_ || mesh == 0 || mesh > meshes_.size()) return;
  const Bounds& b = meshes_[mesh - 1].bounds;
  const float scale2 = std::max({glm::dot(glm::vec3(world[0]), glm::vec3(world[0])),
                                 glm::dot(glm::vec3(world[1]), glm::vec3(world[1])),
                                 glm::dot(glm::vec3(world[2]), glm::vec3(world[2]))});
  const float radius = 0.5f * glm::length(b.size()) * std::sqrt(scale2);
  const glm::vec3 center = glm::vec3(world * glm::vec4(b.center(), 1.0f));
  const bool shadow = (flags & kDrawShadow) != 0;

  // Outside the view: not drawn. The blob shadow reaches a little past the model's sphere, so it
  // may still show when the model does not.
  float inside = 0.0f;  // how far the sphere's centre is inside the nearest side of the view
  if (cull_) {
    inside = std::numeric_limits<float>::max();
    for (const glm::vec4& plane : frustum_)
      inside = std::min(inside, glm::dot(glm::vec3(plane), center) + plane.w);
  }
  if (cull_ && inside < -radius) {
    ++building_.culled_instances;
    if (shadow && inside >= -radius * kShadowReach) add_shadow(world, b, tint);
    return;
  }
  const float distance = glm::distance(center, eye_);
  if (hidden_by_fog_ > 0.0f && distance - radius > hidden_by_fog_) {
    ++building_.culled_instances;  // its shadow is fogged away too
    return;
  }

  MeshId drawn = mesh;
  const MeshId low = far_[mesh - 1], mid = mid_[mesh - 1];
  if ((low != 0 || mid != 0) && pixels_per_unit_at_1_ > 0.0f) {
    // The sphere's radius on screen is radius * k / distance pixels: compared without dividing.
    const float scaled = radius * pixels_per_unit_at_1_;
    if (low != 0 && lod_pixels_ > 0.0f && scaled < lod_pixels_ * distance) {
      drawn = low;
      ++building_.far_instances;
    } else if (mid != 0 && mid_pixels_ > 0.0f && scaled < mid_pixels_ * distance) {
      drawn = mid;
      ++building_.mid_instances;
    }
  }
  MeshBatch& batch = batch_for(drawn, flags, tint.a < 0.999f);
  batch.instances.push_back({world, tint});
  building_.triangles += static_cast<long>(meshes_[drawn - 1].triangle_count());
  if (shadow) add_shadow(world, b, tint);
}

void Renderer::add_shadow(const glm::mat4& world, const Bounds& b, const glm::vec4& tint) {
  const glm::vec3 c = b.center();
  const glm::vec3 foot = glm::vec3(world * glm::vec4(c.x, b.min.y, c.z, 1.0f));
  // The footprint ellipse follows the model's x and z extents as placed, a little wider so the
  // soft edge shows outside the model.
  const glm::vec3 ax = glm::vec3(world * glm::vec4(b.size().x * 0.6f, 0, 0, 0));
  const glm::vec3 az = glm::vec3(world * glm::vec4(0, 0, b.size().z * 0.6f, 0));
  frame_.shadows.push_back(
      {foot + glm::vec3(0, 0.02f, 0), 0.35f * tint.a, {ax.x, ax.z}, {az.x, az.z}});
}

void Renderer::draw_shadow(const glm::vec3& ground_point, float radius, float strength) {
  if (!in_frame_ || radius <= 0.0f) return;
  frame_.shadows.push_back(
      {ground_point + glm::vec3(0, 0.02f, 0), strength, {radius, 0}, {0, radius}});
}

std::u32string Renderer::spare_text(std::size_t room) {
  // Long texts (a hint, a panel's words) keep to spares of their own: which spare comes next
  // shifts whenever a frame draws a different number of labels, and a long text handed a short
  // spare would grow it on the heap.
  std::vector<std::u32string>& first = room > kTextRoom ? spare_long_texts_ : spare_texts_;
  std::vector<std::u32string>& second = room > kTextRoom ? spare_texts_ : spare_long_texts_;
  std::vector<std::u32string>& from = !first.empty() ? first : second;
  if (from.empty()) {
    // Room for a typical label, so that a counter gaining a digit does not reallocate.
    std::u32string fresh;
    fresh.reserve(std::max(kTextRoom, room));
    return fresh;
  }
  std::u32string text = std::move(from.back());
  from.pop_back();
  return text;
}

void Renderer::give_back_text(std::u32string&& text) {
  (text.capacity() > kTextRoom ? spare_long_texts_ : spare_texts_).push_back(std::move(text));
}

bool Renderer::decode_visible(std::string_view utf8, std::u32string& text) {
  text = spare_text(utf8.size());
  decode_utf8_into(utf8, text);
  const int glyphs = visible_glyphs(text);
  if (glyphs == 0) {
    give_back_text(std::move(text));
    return false;
  }
  building_.glyphs += glyphs;
  return true;
}

void Renderer::draw_text_3d(std::string_view utf8, const glm::mat4& world, const TextStyle& style) {
  if (!in_frame_ || style.height <= 0.0f) return;
  std::u32string text;
  if (!decode_visible(utf8, text)) return;
  frame_.texts_3d.push_back({std::move(text), world, glm::vec2(0.0f), style});
}

void Renderer::draw_particles(std::span<const ParticleQuad> particles) {
  if (!in_frame_) return;
  frame_.particles.insert(frame_.particles.end(), particles.begin(), particles.end());
}

void Renderer::draw_ui_rect(const UiRect& rect) {
  if (!in_frame_ || rect.color.a <= 0.0f || rect.size.x == 0.0f || rect.size.y == 0.0f) return;
  frame_.ui_order.push_back({UiItem::Rect, frame_.ui_rects.size(), ui_clip_});
  frame_.ui_rects.push_back(rect);
}

void Renderer::set_ui_clip(const glm::vec4& box) {
  if (!in_frame_) return;
  // Consecutive items under the same clip share one entry, so that they stay one run.
  if (ui_clip_ < 0 || frame_.ui_clips[static_cast<std::size_t>(ui_clip_)] != box) {
    ui_clip_ = static_cast<int>(frame_.ui_clips.size());
    frame_.ui_clips.push_back(box);
  }
}

void Renderer::draw_ui_text(std::string_view utf8, glm::vec2 position, const TextStyle& style) {
  if (!in_frame_ || style.height <= 0.0f) return;
  std::u32string text;
  if (!decode_visible(utf8, text)) return;
  frame_.ui_order.push_back({UiItem::Text, frame_.ui_texts.size(), ui_clip_});
  frame_.ui_texts.push_back({std::move(text), glm::mat4(1.0f), position, style});
}

void Renderer::end_frame() {
  if (!in_frame_) return;
  in_frame_ = false;
  for (std::size_t b = 0; b < frame_.batch_count; ++b)
    building_.mesh_instances += static_cast<int>(frame_.batches[b].instances.size());
  building_.mesh_batches = static_cast<int>(frame_.batch_count);
  building_.shadows = static_cast<int>(frame_.shadows.size());
  building_.texts = static_cast<int>(frame_.texts_3d.size() + frame_.ui_texts.size());
  building_.particles = static_cast<int>(frame_.particles.size());
  building_.ui_rects = static_cast<int>(frame_.ui_rects.size());
  render(frame_, building_);
  stats_ = building_;
}

glm::vec2 Renderer::ui_canvas_size() const {
  return glm::vec2(frame_.camera.viewport) / ui_canvas_scale();
}

float Renderer::ui_canvas_scale() const {
  return ui_scale(frame_.camera.viewport, frame_.camera.ui_reference, frame_.camera.ui_match);
}

}  // namespace engine
