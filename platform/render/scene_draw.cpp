#include "platform/render/scene_draw.h"

#include "platform/core/world.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/scene/particle_system.h"

namespace engine {

MeshId SceneDrawer::mesh_for(Renderer& renderer, const std::string& model) {
  auto it = meshes_.find(model);
  if (it != meshes_.end()) return it->second;
  const MeshId id = renderer.mesh(model);
  meshes_.emplace(model, id);
  return id;
}

void SceneDrawer::begin_and_draw(World& world, Renderer& renderer, glm::ivec2 viewport) {
  CameraView view;
  view.viewport = viewport;
  if (Camera* camera = world.find_first<Camera>()) {
    view.set_perspective(camera->transform().local_to_world(), camera->fov_degrees,
                         camera->near_plane, camera->far_plane);
    view.sky_top = camera->sky_top;
    view.sky_bottom = camera->sky_bottom;
    view.fog_color = camera->fog_color;
    view.fog_start = camera->fog_start;
    view.fog_end = camera->fog_end;
  } else {
    view.set_perspective(glm::mat4(1.0f), 60.0f, 0.3f, 500.0f);
  }
  renderer.begin_frame(view);

  for (RibbonRenderer* ribbon : world.find_all<RibbonRenderer>()) {
    if (!ribbon->enabled() || ribbon->points.size() < 2) continue;
    Ribbon& cached = ribbons_[ribbon];
    const ObjectHandle owner = handle_of(ribbon->game_object());
    if (!(cached.owner == owner) || cached.version != ribbon->version) {
      RibbonStyle style;
      style.width = ribbon->width;
      style.color = ribbon->color;
      style.edge_color = ribbon->edge_color;
      // A new level reuses the mesh slot of the one it replaced.
      cached.mesh = renderer.build_ribbon(ribbon->points, style, cached.mesh);
      cached.owner = owner;
      cached.version = ribbon->version;
    }
    renderer.draw_mesh(cached.mesh, glm::mat4(1.0f));
  }
  // A road whose level is gone gives its mesh back, so that level after level the table holds
  // one road, not one per level played.
  for (auto it = ribbons_.begin(); it != ribbons_.end();) {
    if (it->second.owner.alive()) {
      ++it;
      continue;
    }
    renderer.release_mesh(it->second.mesh);
    it = ribbons_.erase(it);
  }

  for (MeshRenderer* m : world.find_all<MeshRenderer>()) {
    if (!m->enabled() || m->model.empty()) continue;
    unsigned flags = kDrawDefault;
    if (m->unlit) flags |= kDrawUnlit;
    if (m->blob_shadow) flags |= kDrawShadow;
    renderer.draw_mesh(mesh_for(renderer, m->model), m->transform().local_to_world(), m->tint,
                       flags);
  }
  for (TextMesh* t : world.find_all<TextMesh>()) {
    if (!t->enabled() || t->text.empty()) continue;
    TextStyle style;
    style.color = t->color;
    style.height = t->size;
    style.outline = t->outline;
    renderer.draw_text_3d(t->text, t->transform().local_to_world(), style);
  }
  std::vector<ParticleQuad> quads;
  for (ParticleSystem* p : world.find_all<ParticleSystem>()) {
    for (const Particle& particle : p->particles())
      quads.push_back({particle.position, particle.size, particle.color});
  }
  if (!quads.empty()) renderer.draw_particles(quads);
}

}  // namespace engine
