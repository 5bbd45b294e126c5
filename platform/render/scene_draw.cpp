#include "platform/render/scene_draw.h"

#include "platform/core/world.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/scene/particle_system.h"

namespace engine {
namespace {
// Labels farther than this fade away: a row of far ones only piles up into an unreadable
// smear (the podium's steps), and the near ones are the ones to read.
constexpr float kTextFarStart = 30.0f;
constexpr float kTextFarEnd = 40.0f;

struct NearFade {
  glm::vec3 eye{0.0f};
  glm::vec3 forward{0.0f, 0.0f, 1.0f};
  float start = 2.6f;  // depth (along the view, world units) where fading begins
  float end = 0.9f;    // and where nothing is left
  bool on = false;
  /// 1 far enough away, falling to 0 at `end`.
  float at(const glm::vec3& p) const {
    if (!on) return 1.0f;
    const float depth = glm::dot(p - eye, forward);
    if (!(start > end)) return depth > end ? 1.0f : 0.0f;
    return glm::clamp((depth - end) / (start - end), 0.0f, 1.0f);
  }
  /// As `at`, and fading beyond kTextFarStart too.
  float text_at(const glm::vec3& p) const {
    if (!on) return 1.0f;
    const float depth = glm::dot(p - eye, forward);
    return at(p) * glm::clamp((kTextFarEnd - depth) / (kTextFarEnd - kTextFarStart), 0.0f, 1.0f);
  }
};
}  // namespace

MeshId SceneDrawer::mesh_for(Renderer& renderer, const std::string& model) {
  auto it = meshes_.find(model);
  if (it != meshes_.end()) return it->second;
  const MeshId id = renderer.mesh(model);
  meshes_.emplace(model, id);
  return id;
}

void SceneDrawer::keep_room(World& world, Renderer& renderer) {
  counted_world_ = &world;
  counted_objects_ = world.object_count();
  for (Room& r : room_) r = {};
  world.for_each_kept<MeshRenderer>([&](MeshRenderer& m) {
    if (m.model.empty()) return;
    const MeshId mesh = mesh_for(renderer, m.model);
    if (mesh == 0) return;
    if (room_.size() < mesh) room_.resize(mesh);
    Room& r = room_[mesh - 1];
    if (r.count == 0) {
      r.flags = kDrawDefault;
      if (m.unlit) r.flags |= kDrawUnlit;
      if (m.outlined) r.flags |= kDrawOutlined;
    }
    ++r.count;
    r.may_fade = r.may_fade || m.fade_near || m.tint.a < 0.999f;
  });
  for (std::size_t i = 0; i < room_.size(); ++i)
    if (room_[i].count > 0)
      renderer.reserve_instances(static_cast<MeshId>(i + 1), room_[i].count, room_[i].flags,
                                 room_[i].may_fade);
}

void SceneDrawer::begin_and_draw(World& world, Renderer& renderer, glm::ivec2 viewport) {
  CameraView view;
  view.viewport = viewport;
  NearFade fade;
  Camera* camera = Camera::drawing(world);
  if (camera) {
    const glm::mat4 placement = camera->transform().local_to_world();
    fade.eye = glm::vec3(placement[3]);
    const glm::vec3 z(placement[2]);
    fade.on = glm::length(z) > 1e-6f;
    if (fade.on) fade.forward = glm::normalize(z);
    fade.start = camera->near_fade_start;
    fade.end = camera->near_fade_end;
    const glm::vec2 framed = glm::vec2(viewport) * glm::vec2(camera->frame.z, camera->frame.w);
    const float aspect = framed.y > 0.0f ? framed.x / framed.y : 1.0f;
    view.set_perspective(placement, camera->vertical_fov_for(aspect), camera->near_plane,
                         camera->far_plane, camera->frame);
    view.sky_top = camera->sky_top;
    view.sky_bottom = camera->sky_bottom;
    view.fog_color = camera->fog_color;
    view.ground_color = camera->ground_color;
    view.outline = camera->outline;
    view.fog_start = camera->fog_start;
    view.fog_end = camera->fog_end;
    view.ground_height = camera->ground_height;
  } else {
    view.set_perspective(glm::mat4(1.0f), 60.0f, 0.3f, 500.0f);
  }
  renderer.begin_frame(view);
  if (counted_world_ != &world || counted_objects_ != world.object_count())
    keep_room(world, renderer);

  // A road whose level is gone, or switched off on its way out, gives its meshes back first, so
  // that the next level's road takes the same slots: level after level the table holds one road.
  for (auto it = ribbons_.begin(); it != ribbons_.end();) {
    const auto* ribbon = static_cast<const RibbonRenderer*>(it->first);
    if (it->second.owner.alive() && ribbon->enabled() &&
        ribbon->game_object().active_in_hierarchy()) {
      ++it;
      continue;
    }
    for (MeshId piece : it->second.pieces) renderer.release_mesh(piece);
    it = ribbons_.erase(it);
  }
  world.for_each<RibbonRenderer>([&](RibbonRenderer& r) {
    RibbonRenderer* ribbon = &r;
    if (!ribbon->enabled() || ribbon->points.size() < 2) return;
    Ribbon& cached = ribbons_[ribbon];
    const ObjectHandle owner = handle_of(ribbon->game_object());
    if (!(cached.owner == owner) || cached.version != ribbon->version) {
      RibbonStyle style;
      style.width = ribbon->width;
      style.color = ribbon->color;
      style.edge_color = ribbon->edge_color;
      // In stretches, so that what is behind the camera or past the fog is not drawn.
      const MeshData road = build_ribbon_mesh(ribbon->points, style);
      std::vector<MeshData> pieces = split_mesh(
          road, (road.triangle_count() + kRibbonPieceTriangles - 1) / kRibbonPieceTriangles);
      // A new level reuses the mesh slots of the one it replaced.
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i < cached.pieces.size())
          renderer.replace_mesh(cached.pieces[i], std::move(pieces[i]));
        else
          cached.pieces.push_back(renderer.add_mesh(std::move(pieces[i])));
      }
      for (std::size_t i = pieces.size(); i < cached.pieces.size(); ++i)
        renderer.release_mesh(cached.pieces[i]);
      cached.pieces.resize(pieces.size());
      cached.owner = owner;
      cached.version = ribbon->version;
      // A stretch first seen mid-run (past the fog until then) finds its room already there.
      for (MeshId piece : cached.pieces) renderer.reserve_instances(piece, 1, kDrawDefault, false);
    }
    for (MeshId piece : cached.pieces) renderer.draw_mesh(piece, glm::mat4(1.0f));
  });

  world.for_each<MeshRenderer>([&](MeshRenderer& component) {
    MeshRenderer* m = &component;
    if (!m->enabled() || m->model.empty()) return;
    unsigned flags = kDrawDefault;
    if (m->unlit) flags |= kDrawUnlit;
    if (m->blob_shadow) flags |= kDrawShadow;
    if (m->outlined) flags |= kDrawOutlined;
    const MeshId mesh = mesh_for(renderer, m->model);
    const glm::mat4 placed = m->transform().local_to_world();
    glm::vec4 tint = m->tint;
    if (tint.a <= 0.0f) return;
    if (const MeshData* data = m->fade_near ? renderer.mesh_data(mesh) : nullptr) {
      const float near = fade.at(glm::vec3(placed * glm::vec4(data->bounds.center(), 1.0f)));
      if (near <= 0.0f) return;
      tint.a *= near;
    }
    renderer.draw_mesh(mesh, placed, tint, flags);
  });
  world.for_each<TextMesh>([&](TextMesh& text) {
    TextMesh* t = &text;
    if (!t->enabled() || t->text.empty() || t->color.a <= 0.0f) return;
    const glm::mat4 placed = t->transform().local_to_world();
    const float near = t->fade_near ? fade.text_at(glm::vec3(placed[3])) : 1.0f;
    if (near <= 0.0f) return;
    TextStyle style;
    style.color = t->color;
    style.color.a *= near;
    // A label faded by its own colour takes its outline with it.
    style.outline_color.a *= near * glm::clamp(t->color.a, 0.0f, 1.0f);
    style.height = t->size;
    style.outline = t->outline;
    renderer.draw_text_3d(t->text, placed, style);
  });
  quads_.clear();
  world.for_each<ParticleSystem>([&](ParticleSystem& p) {
    for (const Particle& particle : p.particles())
      quads_.push_back({particle.position, particle.size, particle.color});
  });
  if (!quads_.empty()) renderer.draw_particles(quads_);
}

}  // namespace engine
