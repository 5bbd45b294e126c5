#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/transform.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// A triangle belongs to the translucent pass when its first corner is see-through; the model
// loader gives every corner of a part the same colour, so one corner speaks for all three.
bool translucent(const Vertex& v) { return v.color.a < 0.999f; }

}  // namespace

void MeshData::finish() {
  const std::size_t whole = indices.size() - indices.size() % 3;
  std::size_t first_clear = 0;
  while (first_clear < whole && !translucent(vertices[indices[first_clear]])) first_clear += 3;
  if (first_clear == whole) {
    // Opaque all through, as most meshes are (a road, a model): nothing to move.
    indices.resize(whole);
    opaque_index_count = static_cast<std::uint32_t>(whole);
  } else {
    std::vector<std::uint32_t> opaque(indices.begin(),
                                      indices.begin() + static_cast<std::ptrdiff_t>(first_clear));
    std::vector<std::uint32_t> clear;
    opaque.reserve(whole);
    for (std::size_t i = first_clear; i < whole; i += 3) {
      auto& dst = translucent(vertices[indices[i]]) ? clear : opaque;
      for (std::size_t c = 0; c < 3; ++c) dst.push_back(indices[i + c]);
    }
    opaque_index_count = static_cast<std::uint32_t>(opaque.size());
    opaque.insert(opaque.end(), clear.begin(), clear.end());
    indices = std::move(opaque);
  }

  if (vertices.empty()) {
    bounds = {};
    return;
  }
  bounds.min = bounds.max = vertices.front().position;
  for (const Vertex& v : vertices) {
    bounds.min = glm::min(bounds.min, v.position);
    bounds.max = glm::max(bounds.max, v.position);
  }
}

void MeshData::weld() {
  // Byte for byte: only corners that would shade the same are shared (a seam's two ends, a
  // sphere's pole), so the picture cannot change. The corners stay in the order of first use.
  static_assert(sizeof(Vertex) == 11 * sizeof(float), "a Vertex is compared as its bytes");
  std::unordered_map<std::string_view, std::uint32_t> seen;
  seen.reserve(vertices.size());
  std::vector<Vertex> kept;
  kept.reserve(vertices.size());
  std::vector<std::uint32_t> remap(vertices.size(), UINT32_MAX);
  for (std::uint32_t& index : indices) {
    std::uint32_t& to = remap[index];
    if (to == UINT32_MAX) {
      const std::string_view bytes(reinterpret_cast<const char*>(&vertices[index]), sizeof(Vertex));
      const auto [it, added] = seen.emplace(bytes, static_cast<std::uint32_t>(kept.size()));
      if (added) kept.push_back(vertices[index]);
      to = it->second;
    }
    index = to;
  }
  // The keys point into the old corners: they go only after the last look-up.
  seen.clear();
  vertices = std::move(kept);
}

glm::mat4 part_matrix(const glm::vec3& position, const glm::vec3& euler_degrees,
                      const glm::vec3& scale) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
  m *= glm::mat4_cast(quat_from_euler_degrees(euler_degrees));
  return glm::scale(m, scale);
}

void MeshBuilder::begin_part(const glm::mat4& transform) {
  flip_ = glm::determinant(glm::mat3(transform)) < 0.0f;
}

std::uint32_t MeshBuilder::add_vertex(const glm::mat4& transform, const glm::mat3& normal_matrix,
                                      glm::vec3 p, glm::vec3 n, const Style& style) {
  Vertex v;
  v.position = glm::vec3(transform * glm::vec4(p, 1.0f));
  const glm::vec3 tn = normal_matrix * n;
  const float len = glm::length(tn);
  v.normal = len > 1e-8f ? tn / len : glm::vec3(0, 1, 0);
  v.color = style.color;
  v.emissive = style.emissive;
  mesh_.vertices.push_back(v);
  return static_cast<std::uint32_t>(mesh_.vertices.size() - 1);
}

void MeshBuilder::add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  if (flip_) std::swap(b, c);
  mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

void MeshBuilder::box(const glm::mat4& transform, const glm::vec3& size, const Style& style) {
  begin_part(transform);
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(transform)));
  const glm::vec3 h = size * 0.5f;
  // For each face: normal n and in-plane axes u, v with cross(u, v) = n, so that the corners
  // c-u-v, c+u-v, c+u+v, c-u+v run counter-clockwise seen from outside.
  struct Face {
    glm::vec3 n, u, v;
  };
  static const Face faces[6] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (const Face& f : faces) {
    const glm::vec3 c = f.n * h, u = f.u * h, v = f.v * h;
    const std::uint32_t a = add_vertex(transform, nm, c - u - v, f.n, style);
    const std::uint32_t b = add_vertex(transform, nm, c + u - v, f.n, style);
    const std::uint32_t cc = add_vertex(transform, nm, c + u + v, f.n, style);
    const std::uint32_t d = add_vertex(transform, nm, c - u + v, f.n, style);
    add_triangle(a, b, cc);
    add_triangle(a, cc, d);
  }
}

void MeshBuilder::cylinder(const glm::mat4& transform, float rb, float rt, float height,
                           int segments, const Style& style, bool caps) {
  begin_part(transform);
  segments = std::max(segments, 3);
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(transform)));
  const float y0 = -height * 0.5f, y1 = height * 0.5f;
  // Side: rings run from +x towards +z; (bottom_j, top_j, top_j+1) faces outwards.
  std::vector<std::uint32_t> bottom, top;
  for (int j = 0; j <= segments; ++j) {
    const float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
    const float c = std::cos(a), s = std::sin(a);
    const glm::vec3 n(c * height, rb - rt, s * height);
    bottom.push_back(add_vertex(transform, nm, {c * rb, y0, s * rb}, n, style));
    top.push_back(add_vertex(transform, nm, {c * rt, y1, s * rt}, n, style));
  }
  for (int j = 0; j < segments; ++j) {
    if (rt > 0.0f) add_triangle(bottom[j], top[j], top[j + 1]);
    if (rb > 0.0f) add_triangle(bottom[j], top[j + 1], bottom[j + 1]);
  }
  // A cap is a flat convex polygon: a fan from its first corner covers it with two triangles
  // fewer than one from a centre, and the same pixels.
  auto cap = [&](float y, float r, bool up) {
    if (r <= 0.0f) return;
    const glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
    std::vector<std::uint32_t> ring;
    for (int j = 0; j < segments; ++j) {
      const float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
      ring.push_back(add_vertex(transform, nm, {std::cos(a) * r, y, std::sin(a) * r}, n, style));
    }
    for (int j = 1; j + 1 < segments; ++j) {
      if (up)
        add_triangle(ring[0], ring[j + 1], ring[j]);
      else
        add_triangle(ring[0], ring[j], ring[j + 1]);
    }
  };
  if (!caps) return;
  cap(y1, rt, true);
  cap(y0, rb, false);
}

void MeshBuilder::sphere(const glm::mat4& transform, const glm::vec3& radii, int segments,
                         const Style& style) {
  const glm::mat4 t = glm::scale(transform, radii);
  begin_part(t);
  segments = std::max(segments, 4);
  const int rings = std::max(segments / 2, 2);
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(t)));
  std::vector<std::uint32_t> grid;
  for (int i = 0; i <= rings; ++i) {
    const float phi = kPi * static_cast<float>(i) / static_cast<float>(rings);
    for (int j = 0; j <= segments; ++j) {
      const float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
      const glm::vec3 p(std::sin(phi) * std::cos(a), -std::cos(phi), std::sin(phi) * std::sin(a));
      grid.push_back(add_vertex(t, nm, p, p, style));
    }
  }
  const int row = segments + 1;
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      const std::uint32_t l0 = grid[i * row + j], l1 = grid[i * row + j + 1];
      const std::uint32_t u0 = grid[(i + 1) * row + j], u1 = grid[(i + 1) * row + j + 1];
      if (i + 1 < rings) add_triangle(l0, u0, u1);  // the top ring's is a sliver at the pole
      if (i > 0) add_triangle(l0, u1, l1);
    }
  }
}

void MeshBuilder::torus(const glm::mat4& transform, float radius, float tube, float arc_degrees,
                        int segments, int tube_segments, const Style& style) {
  begin_part(transform);
  segments = std::max(segments, 3);
  tube_segments = std::max(tube_segments, 3);
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(transform)));
  const float arc = glm::radians(std::clamp(arc_degrees, 1.0f, 360.0f));
  auto point = [&](float a, float b, glm::vec3* normal) {
    const glm::vec3 radial(std::cos(a), std::sin(a), 0.0f);
    *normal = std::cos(b) * radial + std::sin(b) * glm::vec3(0, 0, 1);
    return radial * radius + *normal * tube;
  };
  std::vector<std::uint32_t> grid;
  for (int i = 0; i <= segments; ++i) {
    const float a = arc * static_cast<float>(i) / static_cast<float>(segments);
    for (int j = 0; j <= tube_segments; ++j) {
      const float b = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(tube_segments);
      glm::vec3 n;
      const glm::vec3 p = point(a, b, &n);
      grid.push_back(add_vertex(transform, nm, p, n, style));
    }
  }
  const int row = tube_segments + 1;
  for (int i = 0; i < segments; ++i) {
    for (int j = 0; j < tube_segments; ++j) {
      const std::uint32_t a00 = grid[i * row + j], a01 = grid[i * row + j + 1];
      const std::uint32_t a10 = grid[(i + 1) * row + j], a11 = grid[(i + 1) * row + j + 1];
      add_triangle(a00, a10, a11);
      add_triangle(a00, a11, a01);
    }
  }
  if (arc_degrees >= 360.0f) return;
  // An arch's ends are closed so that its feet do not show a hollow tube.
  for (int end = 0; end < 2; ++end) {
    const float a = end == 0 ? 0.0f : arc;
    const glm::vec3 along(-std::sin(a), std::cos(a), 0.0f);
    const glm::vec3 n = end == 0 ? -along : along;
    const std::uint32_t center =
        add_vertex(transform, nm, glm::vec3(std::cos(a), std::sin(a), 0.0f) * radius, n, style);
    std::vector<std::uint32_t> ring;
    for (int j = 0; j <= tube_segments; ++j) {
      glm::vec3 unused;
      const float b = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(tube_segments);
      ring.push_back(add_vertex(transform, nm, point(a, b, &unused), n, style));
    }
    for (int j = 0; j < tube_segments; ++j) {
      if (end == 0)
        add_triangle(center, ring[j], ring[j + 1]);
      else
        add_triangle(center, ring[j + 1], ring[j]);
    }
  }
}

void MeshBuilder::wedge(const glm::mat4& transform, const glm::vec3& size, const Style& style) {
  begin_part(transform);
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(transform)));
  const glm::vec3 h = size * 0.5f;
  const glm::vec2 tri[3] = {{-h.x, -h.y}, {h.x, -h.y}, {-h.x, h.y}};
  auto face = [&](std::initializer_list<glm::vec3> pts, glm::vec3 n) {
    std::vector<glm::vec3> p(pts);
    // Orient the corners to the wanted normal rather than trusting the listing order.
    if (glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), n) < 0.0f) std::reverse(p.begin(), p.end());
    std::vector<std::uint32_t> ids;
    for (const glm::vec3& q : p) ids.push_back(add_vertex(transform, nm, q, n, style));
    for (std::size_t k = 1; k + 1 < ids.size(); ++k) add_triangle(ids[0], ids[k], ids[k + 1]);
  };
  auto at = [&](int k, float z) { return glm::vec3(tri[k], z); };
  face({at(0, -h.z), at(1, -h.z), at(2, -h.z)}, {0, 0, -1});
  face({at(0, h.z), at(1, h.z), at(2, h.z)}, {0, 0, 1});
  face({at(0, -h.z), at(1, -h.z), at(1, h.z), at(0, h.z)}, {0, -1, 0});
  face({at(0, -h.z), at(2, -h.z), at(2, h.z), at(0, h.z)}, {-1, 0, 0});
  face({at(1, -h.z), at(2, -h.z), at(2, h.z), at(1, h.z)},
       glm::normalize(glm::vec3(size.y, size.x, 0)));
}

namespace {

// Appends a quad with its corners wound to face `n`.
void ribbon_quad(MeshData& mesh, const glm::vec3 (&p)[4], glm::vec3 n, const glm::vec4& color) {
  glm::vec3 q[4] = {p[0], p[1], p[2], p[3]};
  if (glm::dot(glm::cross(q[1] - q[0], q[2] - q[0]), n) < 0.0f) std::swap(q[1], q[3]);
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  for (const glm::vec3& v : q) mesh.vertices.push_back({v, n, color, 0.0f});
  for (const std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + corner);
}

}  // namespace

std::vector<MeshData> split_mesh(const MeshData& mesh, std::size_t pieces) {
  const std::size_t opaque = mesh.opaque_index_count / 3, triangles = mesh.triangle_count();
  pieces = std::clamp<std::size_t>(pieces, 1, std::max<std::size_t>(triangles, 1));
  std::vector<MeshData> out(pieces);
  std::vector<std::uint32_t> slot(mesh.vertices.size(), 0);  // vertex -> index in piece + 1
  const std::size_t clear = triangles - opaque;
  for (std::size_t k = 0; k < pieces; ++k) {
    MeshData& piece = out[k];
    // Triangles [from, to) of the opaque part, then of the see-through part.
    const std::size_t runs[2][2] = {
        {opaque * k / pieces, opaque * (k + 1) / pieces},
        {opaque + clear * k / pieces, opaque + clear * (k + 1) / pieces}};
    const std::size_t taken = runs[0][1] - runs[0][0] + runs[1][1] - runs[1][0];
    piece.indices.reserve(taken * 3);
    piece.vertices.reserve(taken * 2);  // a road's quads share two corners of each six
    for (const auto& run : runs)
      for (std::size_t i = run[0] * 3; i < run[1] * 3; ++i) {
        const std::uint32_t v = mesh.indices[i];
        if (slot[v] == 0) {
          piece.vertices.push_back(mesh.vertices[v]);
          slot[v] = static_cast<std::uint32_t>(piece.vertices.size());
        }
        piece.indices.push_back(slot[v] - 1);
      }
    // Only the corners this piece took are cleared: clearing the whole table for each piece
    // would make the work grow with the square of the road's length.
    for (const auto& run : runs)
      for (std::size_t i = run[0] * 3; i < run[1] * 3; ++i) slot[mesh.indices[i]] = 0;
    piece.finish();
  }
  return out;
}

MeshData build_ribbon_mesh(const std::vector<glm::vec3>& input, const RibbonStyle& style) {
  MeshData mesh;
  std::vector<glm::vec3> pts;
  for (const glm::vec3& p : input)
    if (pts.empty() || glm::distance(pts.back(), p) > 1e-4f) pts.push_back(p);
  if (pts.size() < 2 || style.width <= 0.0f) {
    mesh.finish();
    return mesh;
  }

  // Sideways direction at each given point, level with the ground (the road banks nowhere).
  std::vector<glm::vec3> point_side(pts.size()), point_tangent(pts.size());
  glm::vec3 last_side(1, 0, 0);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const glm::vec3 t = pts[std::min(i + 1, pts.size() - 1)] - pts[i == 0 ? 0 : i - 1];
    const glm::vec3 sd(t.z, 0.0f, -t.x);
    if (glm::length(sd) > 1e-6f) last_side = glm::normalize(sd);
    point_side[i] = last_side;
    point_tangent[i] = glm::length(t) > 1e-6f ? glm::normalize(t) : glm::vec3(0, 0, 1);
  }

  // Samples along the path: every given point, plus one at each band boundary so that the
  // alternating bands have straight ends. A boundary's side is the mix of its two points' sides,
  // so that its corners lie on the lines between theirs: a boundary a hand's width past a point
  // of a bend, given a side of its own, would make the inner side run backwards there and fold
  // the road over.
  struct Sample {
    glm::vec3 p, side, tangent;
    float s;
  };
  std::vector<Sample> samples{{pts[0], point_side[0], point_tangent[0], 0.0f}};
  float s = 0.0f;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const float len = glm::distance(pts[i - 1], pts[i]);
    if (style.band_length > 0.0f) {
      float next = (std::floor(s / style.band_length) + 1.0f) * style.band_length;
      while (next < s + len - 1e-3f) {
        const float f = (next - s) / len;
        samples.push_back(
            {glm::mix(pts[i - 1], pts[i], f), glm::mix(point_side[i - 1], point_side[i], f),
             glm::normalize(glm::mix(point_tangent[i - 1], point_tangent[i], f)), next});
        next += style.band_length;
      }
    }
    s += len;
    samples.push_back({pts[i], point_side[i], point_tangent[i], s});
  }

  // At most five strips of the top and two curb faces a stretch, and the two ends.
  const std::size_t quads = (samples.size() - 1) * 7 + 2;
  mesh.vertices.reserve(quads * 4);
  mesh.indices.reserve(quads * 6);

  const float hw = style.width * 0.5f;
  const float edge = std::clamp(style.edge_fraction, 0.0f, 0.45f) * style.width;
  // Full-width bright bands read as flat stripes across the road; a dashed centre line marks
  // the same rhythm and reads as a road.
  const glm::vec4 dash_color(glm::mix(glm::vec3(style.color), glm::vec3(1.0f), 0.75f), 1.0f);
  const float dash_half = std::min(0.025f * style.width, 0.12f);
  const glm::vec4 curb_color(glm::vec3(style.edge_color) * 0.55f, style.edge_color.a);
  const float lanes[4] = {-hw, -hw + edge, hw - edge, hw};
  auto at = [&](std::size_t i, float off) { return samples[i].p + samples[i].side * off; };
  const glm::vec3 down(0, -style.curb_depth, 0);

  // The curb's faces across both ends. Triangles go in the order of the path, the start's first,
  // so that a run of them is a stretch of road (see split_mesh).
  auto end_cap = [&](std::size_t i) {
    if (style.curb_depth <= 0.0f) return;
    const glm::vec3 a = at(i, -hw), b = at(i, hw);
    const glm::vec3 q[4] = {a, b, b + down, a + down};
    ribbon_quad(mesh, q, i == 0 ? -samples[i].tangent : samples[i].tangent, curb_color);
  };
  end_cap(0);
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const Sample &here = samples[i], &there = samples[i + 1];
    const glm::vec3 up =
        glm::normalize(glm::cross(here.tangent, here.side) + glm::cross(there.tangent, there.side));
    const float mid = 0.5f * (here.s + there.s);
    const bool odd =
        style.band_length > 0.0f && static_cast<long>(std::floor(mid / style.band_length)) % 2 == 1;
    for (int lane = 0; lane < 3; ++lane) {
      if (lanes[lane + 1] - lanes[lane] <= 1e-5f) continue;
      auto strip = [&](float from, float to, const glm::vec4& c) {
        const glm::vec3 q[4] = {at(i, from), at(i, to), at(i + 1, to), at(i + 1, from)};
        ribbon_quad(mesh, q, up, c);
      };
      if (lane != 1) {
        strip(lanes[lane], lanes[lane + 1], style.edge_color);
      } else if (odd && lanes[1] < -dash_half && dash_half < lanes[2]) {
        // The dash is cut into the road's surface, level with it, so nothing fights for depth.
        strip(lanes[1], -dash_half, style.color);
        strip(-dash_half, dash_half, dash_color);
        strip(dash_half, lanes[2], style.color);
      } else {
        strip(lanes[1], lanes[2], style.color);
      }
    }
    if (style.curb_depth > 0.0f) {
      for (int sgn = -1; sgn <= 1; sgn += 2) {
        const glm::vec3 a = at(i, hw * static_cast<float>(sgn)),
                        b = at(i + 1, hw * static_cast<float>(sgn));
        const glm::vec3 q[4] = {a, b, b + down, a + down};
        ribbon_quad(mesh, q, glm::normalize(here.side + there.side) * static_cast<float>(sgn),
                    curb_color);
      }
    }
  }
  end_cap(samples.size() - 1);
  mesh.finish();
  return mesh;
}

MeshData fallback_cube_mesh() {
  MeshData mesh;
  MeshBuilder(mesh).box(glm::mat4(1.0f), glm::vec3(1.0f), {{1.0f, 0.0f, 1.0f, 1.0f}, 0.3f});
  mesh.finish();
  return mesh;
}

}  // namespace engine
