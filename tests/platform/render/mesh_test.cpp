// Mesh building: every shape's triangles face the way their normals say (culling depends on
// it), normals are unit length and point outwards, and the road ribbon lies flat and wide.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <set>

#include "platform/render/mesh.h"

namespace engine {
namespace {

// Checks winding against normals and, for convex shapes, that faces point away from the middle.
void expect_sane(const MeshData& m, bool convex) {
  ASSERT_EQ(m.indices.size() % 3, 0u);
  glm::vec3 centre(0.0f);
  for (const Vertex& v : m.vertices) centre += v.position / static_cast<float>(m.vertices.size());
  int checked = 0;
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    const Vertex& a = m.vertices[m.indices[i]];
    const Vertex& b = m.vertices[m.indices[i + 1]];
    const Vertex& c = m.vertices[m.indices[i + 2]];
    const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    ASSERT_GT(glm::length(face), 1e-9f) << "degenerate triangle " << i / 3;
    const glm::vec3 n = glm::normalize(face);
    const glm::vec3 mean = glm::normalize(a.normal + b.normal + c.normal);
    EXPECT_GT(glm::dot(n, mean), 0.2f) << "triangle " << i / 3 << " is wound against its normals";
    if (convex) {
      const glm::vec3 mid = (a.position + b.position + c.position) / 3.0f;
      EXPECT_GT(glm::dot(n, mid - centre), 0.0f) << "triangle " << i / 3 << " faces inwards";
    }
    ++checked;
  }
  for (const Vertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
  EXPECT_GT(checked, 0);
}

struct ShapeCase {
  const char* name;
  bool convex;
  std::function<void(MeshBuilder&, const glm::mat4&)> build;
};

TEST(MeshBuilder, ShapesAreWoundOutwardsEvenWhenMirroredOrSquashed) {
  const MeshBuilder::Style style;
  const ShapeCase shapes[] = {
      {"box", true,
       [&](MeshBuilder& b, const glm::mat4& m) {
         b.box(m, {1, 2, 3}, style);
       }},
      {"cylinder", true,
       [&](MeshBuilder& b, const glm::mat4& m) { b.cylinder(m, 0.5f, 0.5f, 2, 8, style); }},
      {"frustum", true,
       [&](MeshBuilder& b, const glm::mat4& m) { b.cylinder(m, 0.6f, 0.2f, 1, 7, style); }},
      {"cone", true,
       [&](MeshBuilder& b, const glm::mat4& m) { b.cylinder(m, 0.5f, 0.0f, 1, 6, style); }},
      {"upside-down cone", true,
       [&](MeshBuilder& b, const glm::mat4& m) { b.cylinder(m, 0.0f, 0.5f, 1, 6, style); }},
      {"sphere", true,
       [&](MeshBuilder& b, const glm::mat4& m) {
         b.sphere(m, {1, 0.5f, 2}, 8, style);
       }},
      {"wedge", true,
       [&](MeshBuilder& b, const glm::mat4& m) {
         b.wedge(m, {1, 0.5f, 0.2f}, style);
       }},
      {"torus", false,
       [&](MeshBuilder& b, const glm::mat4& m) { b.torus(m, 1, 0.2f, 360, 12, 6, style); }},
      {"arch", false,
       [&](MeshBuilder& b, const glm::mat4& m) { b.torus(m, 1, 0.2f, 180, 12, 6, style); }},
  };
  const glm::vec3 offset(2, -1, 3);
  const struct {
    const char* name;
    glm::mat4 m;
  } placements[] = {
      {"plain", glm::translate(glm::mat4(1.0f), offset)},
      {"mirrored", glm::scale(glm::translate(glm::mat4(1.0f), offset), {-1, 1, 1})},
      {"squashed and turned", part_matrix(offset, {30, 45, 10}, {1, 0.2f, 3})},
  };
  for (const ShapeCase& s : shapes) {
    for (const auto& p : placements) {
      SCOPED_TRACE(std::string(s.name) + ", " + p.name);
      MeshData mesh;
      MeshBuilder builder(mesh);
      s.build(builder, p.m);
      mesh.finish();
      expect_sane(mesh, s.convex);
    }
  }
}

// Caps are fans over their own corners: two triangles fewer than fans from a centre, and the
// cylinder still closed, holding the volume of its prism (a hole or an overlap would change it).
TEST(MeshBuilder, CylinderCapsCloseItWithTwoTrianglesFewerEach) {
  for (int n : {3, 4, 8}) {
    SCOPED_TRACE(n);
    MeshData mesh;
    MeshBuilder(mesh).cylinder(glm::mat4(1.0f), 0.5f, 0.5f, 2.0f, n, {});
    mesh.finish();
    EXPECT_EQ(mesh.triangle_count(), static_cast<std::size_t>(2 * n + 2 * (n - 2)));
    double volume = 0.0;
    glm::dvec3 area(0.0);
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const glm::dvec3 a(mesh.vertices[mesh.indices[i]].position);
      const glm::dvec3 b(mesh.vertices[mesh.indices[i + 1]].position);
      const glm::dvec3 c(mesh.vertices[mesh.indices[i + 2]].position);
      volume += glm::dot(a, glm::cross(b, c)) / 6.0;
      area += glm::cross(b - a, c - a);
    }
    const double prism = n / 2.0 * 0.25 * std::sin(2.0 * glm::pi<double>() / n) * 2.0;
    EXPECT_NEAR(std::abs(volume), prism, 1e-5);
    EXPECT_NEAR(glm::length(area), 0.0, 1e-5) << "closed: the faces' areas cancel";
  }
}

TEST(MeshBuilder, FinishMeasuresBounds) {
  MeshData mesh;
  MeshBuilder(mesh).box(glm::translate(glm::mat4(1.0f), {1, 2, 3}), {2, 4, 6}, {});
  mesh.finish();
  EXPECT_EQ(mesh.vertices.size(), 24u);
  EXPECT_EQ(mesh.triangle_count(), 12u);
  EXPECT_EQ(mesh.bounds.min, glm::vec3(0, 0, 0));
  EXPECT_EQ(mesh.bounds.max, glm::vec3(2, 4, 6));
  EXPECT_FALSE(mesh.has_translucent());
}

// Welding must keep every triangle's corners exactly as they were (the picture depends on them)
// while sharing the corners that are alike.
TEST(MeshWeld, SharesOnlyIdenticalCornersAndKeepsEveryTriangle) {
  const MeshBuilder::Style white{glm::vec4(1.0f), 0.0f};
  const MeshBuilder::Style glass{glm::vec4(0.2f, 0.4f, 1.0f, 0.5f), 0.0f};
  struct Case {
    const char* name;
    std::function<void(MeshBuilder&)> build;
    bool fewer;  // whether it has corners to share
  };
  const Case cases[] = {
      {"box: every corner has its face's normal",
       [&](MeshBuilder& b) {
         b.box(glm::mat4(1.0f), {1, 1, 1}, white);
       },
       false},
      {"sphere: the seam and the poles",
       [&](MeshBuilder& b) {
         b.sphere(glm::mat4(1.0f), {1, 1, 1}, 8, white);
       },
       true},
      {"a part drawn twice in one place (mirrored on the centre line)",
       [&](MeshBuilder& b) {
         b.box(glm::mat4(1.0f), {1, 1, 1}, white);
         b.box(glm::mat4(1.0f), {1, 1, 1}, white);
       },
       true},
      {"a see-through sphere in a clear one's place",
       [&](MeshBuilder& b) {
         b.sphere(glm::mat4(1.0f), {1, 1, 1}, 6, white);
         b.sphere(glm::mat4(1.0f), {1, 1, 1}, 6, glass);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshData mesh;
    MeshBuilder builder(mesh);
    c.build(builder);
    mesh.finish();
    MeshData welded = mesh;
    welded.weld();
    ASSERT_EQ(welded.indices.size(), mesh.indices.size());
    EXPECT_EQ(welded.opaque_index_count, mesh.opaque_index_count);
    for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
      const Vertex& a = mesh.vertices[mesh.indices[i]];
      const Vertex& b = welded.vertices[welded.indices[i]];
      ASSERT_EQ(std::memcmp(&a, &b, sizeof(Vertex)), 0) << "corner " << i << " changed";
    }
    std::set<std::uint32_t> used(welded.indices.begin(), welded.indices.end());
    EXPECT_EQ(used.size(), welded.vertices.size()) << "a corner no triangle uses is kept";
    for (std::size_t i = 0; i < welded.vertices.size(); ++i)
      for (std::size_t j = i + 1; j < welded.vertices.size(); ++j)
        ASSERT_NE(std::memcmp(&welded.vertices[i], &welded.vertices[j], sizeof(Vertex)), 0)
            << "corners " << i << " and " << j << " are alike but not shared";
    if (c.fewer)
      EXPECT_LT(welded.vertices.size(), mesh.vertices.size());
    else
      EXPECT_EQ(welded.vertices.size(), mesh.vertices.size());
  }
}

TEST(Ribbon, LiesFlatAlongTheCurveWithItsWidth) {
  // Straight for the first stretch, then a bend.
  std::vector<glm::vec3> points{{0, 0, 0}};
  for (int i = 1; i <= 20; ++i)
    points.push_back(
        {std::sin(static_cast<float>(i - 1) * 0.2f) * 4.0f, 0.0f, static_cast<float>(i) * 2.0f});
  points.push_back(points.back());  // a repeated point must not make a crease
  RibbonStyle style;
  style.width = 6.0f;
  const MeshData mesh = build_ribbon_mesh(points, style);
  expect_sane(mesh, false);
  // The top faces up and stays at the path's height; the curb hangs below.
  int up = 0;
  for (const Vertex& v : mesh.vertices) {
    if (v.normal.y > 0.99f) {
      ++up;
      EXPECT_NEAR(v.position.y, 0.0f, 1e-5f);
    }
    EXPECT_GE(v.position.y, -style.curb_depth - 1e-5f);
  }
  EXPECT_GT(up, 0);
  // Across the start the road spans the width, centred on the first point.
  float lo = 1e9f, hi = -1e9f;
  for (const Vertex& v : mesh.vertices)
    if (std::abs(v.position.z) < 1e-4f && v.normal.y > 0.99f) {
      lo = std::min(lo, v.position.x);
      hi = std::max(hi, v.position.x);
    }
  EXPECT_NEAR(hi - lo, 6.0f, 0.05f);
  EXPECT_NEAR((hi + lo) * 0.5f, 0.0f, 0.05f);
}

TEST(Ribbon, ABandEndJustPastACornerOfTheBendFoldsNoPartOfTheRoad) {
  // A steady bend whose corners are a little further apart than the bands are long, so that the
  // band ends fall at every distance from the corners, some a hand's width past one. There the
  // inner side of a stretch used to run backwards: half a quad faced down, was culled, and the
  // ground showed through as a line across the road.
  std::vector<glm::vec3> points;
  float heading = 0.0f;
  glm::vec3 at(0.0f);
  for (int i = 0; i < 40; ++i) {
    points.push_back(at);
    at += 3.05f * glm::vec3(std::sin(heading), 0.0f, std::cos(heading));
    heading += 0.15f;
  }
  RibbonStyle style;
  style.width = 7.0f;
  expect_sane(build_ribbon_mesh(points, style), false);
}

TEST(SplitMesh, PiecesHoldTheSameTrianglesInStretchesAlongTheRoad) {
  std::vector<glm::vec3> points;
  for (int i = 0; i <= 40; ++i) points.push_back({0.0f, 0.0f, static_cast<float>(i) * 5.0f});
  RibbonStyle style;
  style.width = 6.0f;
  MeshData road = build_ribbon_mesh(points, style);
  // A see-through curb, so that both parts of the mesh are cut.
  for (std::size_t i = 0; i < road.vertices.size(); i += 7) road.vertices[i].color.a = 0.5f;
  road.finish();
  ASSERT_TRUE(road.has_translucent());
  auto triangles = [](const MeshData& m, bool see_through) {
    std::multiset<std::array<float, 9>> out;
    const std::size_t from = see_through ? m.opaque_index_count : 0;
    const std::size_t to = see_through ? m.indices.size() : m.opaque_index_count;
    for (std::size_t i = from; i < to; i += 3) {
      std::array<float, 9> t{};
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) t[c * 3 + k] = m.vertices[m.indices[i + c]].position[k];
      out.insert(t);
    }
    return out;
  };

  const std::vector<MeshData> pieces = split_mesh(road, 5);
  ASSERT_EQ(pieces.size(), 5u);
  std::multiset<std::array<float, 9>> opaque, clear;
  float last_far = -1.0f;
  for (const MeshData& p : pieces) {
    for (const auto& t : triangles(p, false)) opaque.insert(t);
    for (const auto& t : triangles(p, true)) clear.insert(t);
    // Each a stretch further on: its bounds start about where the last one's ended.
    EXPECT_LT(p.bounds.size().z, 60.0f);
    EXPECT_GT(p.bounds.max.z, last_far);
    last_far = p.bounds.max.z;
  }
  EXPECT_EQ(opaque, triangles(road, false));
  EXPECT_EQ(clear, triangles(road, true));

  EXPECT_EQ(split_mesh(road, 0).size(), 1u);
  EXPECT_EQ(split_mesh(road, 0)[0].triangle_count(), road.triangle_count());
  EXPECT_EQ(split_mesh(road, 1'000'000).size(), road.triangle_count()) << "one triangle a piece";
  EXPECT_EQ(split_mesh(MeshData{}, 4).size(), 1u);
}

TEST(Ribbon, TooFewPointsGiveAnEmptyMesh) {
  EXPECT_TRUE(build_ribbon_mesh({}, {}).vertices.empty());
  EXPECT_TRUE(build_ribbon_mesh({{1, 0, 1}}, {}).vertices.empty());
  EXPECT_TRUE(build_ribbon_mesh({{1, 0, 1}, {1, 0, 1}}, {}).vertices.empty());
}

}  // namespace
}  // namespace engine
