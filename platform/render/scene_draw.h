#pragma once
// Turns the scene into the renderer's draw list: the first active camera's view, every active
// mesh renderer (instanced by model), road ribbons, 3D text and particles.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/handle.h"
#include "platform/render/renderer.h"

namespace engine {

class World;

class SceneDrawer {
 public:
  /// Opens the frame with the scene camera's view (a default view when there is none) and
  /// draws the 3D scene; the caller adds the UI and ends the frame.
  void begin_and_draw(World& world, Renderer& renderer, glm::ivec2 viewport);

 private:
  MeshId mesh_for(Renderer& renderer, const std::string& model);
  /// Counts the scene's mesh renderers, switched on or not, and has the renderer keep room for
  /// them all; done again whenever the number of objects changes (a level built, a pool grown).
  void keep_room(World& world, Renderer& renderer);
  const World* counted_world_ = nullptr;
  std::size_t counted_objects_ = 0;
  struct Room {
    std::size_t count = 0;
    unsigned flags = 0;
    bool may_fade = false;
  };
  std::vector<Room> room_;  // by mesh id - 1, per (mesh, flags) the largest count
  std::unordered_map<std::string, MeshId> meshes_;
  struct Ribbon {
    ObjectHandle owner;
    int version = -1;
    std::vector<MeshId> pieces;  // stretches of the road, culled one by one
  };
  std::map<const void*, Ribbon> ribbons_;
  static constexpr std::size_t kRibbonPieceTriangles = 512;
  std::vector<ParticleQuad> quads_;  // kept from frame to frame: no allocation once grown
};

}  // namespace engine
