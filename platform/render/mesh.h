#pragma once
// CPU-side meshes: vertices with normals, colours and a glow amount, built from simple shapes.
// Every procedural model (arrows, figures, gates) and the road ribbon ends up as one MeshData.
//
// Winding: a triangle's corners run counter-clockwise seen from the side its normal points to
// (cross(b - a, c - a) points along the normal). The GL backend relies on it for culling.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec4 color{1.0f};  // rgba 0..1; alpha < 1 puts the triangle in the translucent pass
  float emissive = 0.0f;  // 0 lit, 1 shows its colour at full strength whatever the light
};

struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 size() const { return max - min; }
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  /// Indices [0, opaque_index_count) are opaque, the rest translucent (see finish()).
  std::uint32_t opaque_index_count = 0;
  Bounds bounds;

  std::size_t triangle_count() const { return indices.size() / 3; }
  bool has_translucent() const { return opaque_index_count < indices.size(); }
  /// Sorts the translucent triangles after the opaque ones and computes the bounds.
  /// Call once after building; the builders below leave a mesh unfinished.
  void finish();
  /// Shares corners that are identical in every value and drops those no triangle uses: the same
  /// triangles and the same picture, with fewer corners to shade (a round part's seam, a sphere's
  /// poles). Indices keep their order, so a finished mesh stays finished.
  void weld();
};

/// Appends shapes to a mesh, each placed by `transform` (model space of the part).
/// Sizes are in world units; a part's local axes: cylinders and cones stand along +y.
class MeshBuilder {
 public:
  explicit MeshBuilder(MeshData& mesh) : mesh_(mesh) {}

  struct Style {
    glm::vec4 color{1.0f};
    float emissive = 0.0f;
  };

  /// Box centred on the origin with the given full size.
  void box(const glm::mat4& transform, const glm::vec3& size, const Style& style);
  /// Frustum of a cone along y from -height/2 to +height/2; a zero radius gives a point.
  void cylinder(const glm::mat4& transform, float radius_bottom, float radius_top, float height,
                int segments, const Style& style, bool caps = true);
  /// UV sphere of radius 1 scaled by `radii`.
  void sphere(const glm::mat4& transform, const glm::vec3& radii, int segments, const Style& style);
  /// Ring in the xy plane around the origin (the hole faces z); `arc_degrees` < 360 gives an
  /// arch starting at +x and running counter-clockwise (through +y).
  void torus(const glm::mat4& transform, float radius, float tube, float arc_degrees, int segments,
             int tube_segments, const Style& style);
  /// Triangular prism: the triangle (-x/2,-y/2) (x/2,-y/2) (-x/2,y/2) swept along z.
  void wedge(const glm::mat4& transform, const glm::vec3& size, const Style& style);

 private:
  std::uint32_t add_vertex(const glm::mat4& transform, const glm::mat3& normal_matrix, glm::vec3 p,
                           glm::vec3 n, const Style& style);
  void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  void begin_part(const glm::mat4& transform);

  MeshData& mesh_;
  bool flip_ = false;  // the part's transform mirrors it: triangles are wound the other way
};

/// The road: a ribbon along `points` (world space), `width` across, lying flat with its normal
/// up, with thin edge stripes, a curb down each side and soft bands every few units so that the
/// motion reads. Fewer than two distinct points give an empty mesh.
struct RibbonStyle {
  float width = 6.0f;
  glm::vec4 color{0.35f, 0.38f, 0.45f, 1.0f};
  glm::vec4 edge_color{1.0f};
  float edge_fraction = 0.06f;  // of the width, each side
  float curb_depth = 0.4f;      // world units below the surface
  float band_length = 3.0f;     // world units between alternating bands; 0: none
};
MeshData build_ribbon_mesh(const std::vector<glm::vec3>& points, const RibbonStyle& style);

/// Cuts a finished mesh into `pieces` finished meshes (fewer when it has fewer triangles), each a
/// run of consecutive triangles of the opaque and of the see-through part. For a mesh built along
/// a path (a road), each piece is a stretch of it, with its own bounds, so that the stretches out
/// of view are culled. The same triangles, so the pieces meet without seams.
std::vector<MeshData> split_mesh(const MeshData& mesh, std::size_t pieces);

/// A unit cube in loud magenta: what a missing model looks like, so that it is noticed.
MeshData fallback_cube_mesh();

/// Part placement: translation, Euler rotation in degrees (Z, then X, then Y, as the engine's
/// transforms), scale.
glm::mat4 part_matrix(const glm::vec3& position, const glm::vec3& euler_degrees,
                      const glm::vec3& scale);

}  // namespace engine
