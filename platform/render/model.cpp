/*
 * Compiles a JSON list of simple shapes into up to three meshes: the full one, a far one and a
 * middle one. The text is parsed once, then every part goes through add_part, which checks it and
 * works out its placements, emit_kept, which may drop small copies, and emit_part, which calls the
 * mesh builder. The order is fixed: the full mesh comes first because its bounds and triangle
 * count steer the far version, and the middle version is then compared with both. Bad input throws
 * ModelError deep down; the callers that read unchecked parts turn it into an error text and clear
 * what was built.
 */
#include "platform/render/model.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/json_read.h"

namespace engine {
namespace {

using nlohmann::json;

// Thrown inside this file only, caught at the top, so that each check stays one line.
struct ModelError {
  // Says only what is wrong; the catching code puts the source and the part's number in front.
  std::string what;
};

[[noreturn]] void fail(const std::string& what) { throw ModelError{what}; }

// Reads an optional number. The range applies only to a value that is present: a missing key
// returns the fallback as it is, so callers must pass one that is already in range. Both limits
// are allowed values.
float number(const json& part, const char* key, float fallback, float lo, float hi) {
  auto it = part.find(key);
  if (it == part.end()) return fallback;
  if (!it->is_number()) fail(std::string("'") + key + "' must be a number");
  const float v = it->get<float>();
  if (!std::isfinite(v) || v < lo || v > hi) {
    std::ostringstream s;
    s << "'" << key << "' is " << v << ", outside " << lo << ".." << hi;
    fail(s.str());
  }
  return v;
}

// The 0 passed on as fallback is never used, since the key is known to be there by then.
float required_number(const json& part, const char* key, float lo, float hi) {
  if (!part.contains(key)) fail(std::string("needs '") + key + "'");
  return number(part, key, 0.0f, lo, hi);
}

// Takes exactly three numbers, each within -10000..10000. With allow_scalar a lone number fills
// all three axes, so a scale of 2 becomes (2, 2, 2).
glm::vec3 vec3_of(const json& v, const char* key, bool allow_scalar) {
  if (allow_scalar && v.is_number()) return glm::vec3(v.get<float>());
  if (!v.is_array() || v.size() != 3) fail(std::string("'") + key + "' must be [x, y, z]");
  glm::vec3 out(0.0f);
  for (int i = 0; i < 3; ++i) {
    if (!v[i].is_number()) fail(std::string("'") + key + "' must hold numbers");
    out[i] = v[i].get<float>();
    if (!std::isfinite(out[i]) || std::abs(out[i]) > 1e4f)
      fail(std::string("'") + key + "' is out of range");
  }
  return out;
}

glm::vec3 vec3_field(const json& part, const char* key, glm::vec3 fallback,
                     bool allow_scalar = false) {
  auto it = part.find(key);
  return it == part.end() ? fallback : vec3_of(*it, key, allow_scalar);
}

// Returns -1 for anything that is no hex digit, which the caller tests before it trusts the pair.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Missing colour means opaque white. A string gives three channels and leaves alpha at 1:
// "#ff8800" reads ff = 255, 88 = 136 and 00 = 0, so (1.0, 0.533, 0.0, 1.0).
glm::vec4 color_field(const json& part) {
  auto it = part.find("color");
  if (it == part.end()) return glm::vec4(1.0f);
  if (it->is_string()) {
    const std::string s = it->get<std::string>();
    glm::vec4 c(1.0f);
    // The length is tested before any digit is read, so a short string never enters the loop. The
    // first bad pair ends it, and the value computed from that pair is thrown away by the failure
    // below.
    bool good = s.size() == 7 && s[0] == '#';
    for (int i = 0; good && i < 3; ++i) {
      const int hi = hex_digit(s[1 + 2 * i]), lo = hex_digit(s[2 + 2 * i]);
      good = hi >= 0 && lo >= 0;
      c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    if (!good) fail("'color' string must look like \"#ff8800\", got \"" + s + "\"");
    return c;
  }
  if (!it->is_array() || (it->size() != 3 && it->size() != 4))
    fail("'color' must be [r, g, b] or [r, g, b, a]");
  glm::vec4 c(1.0f);
  for (std::size_t i = 0; i < it->size(); ++i) {
    if (!(*it)[i].is_number()) fail("'color' must hold numbers");
    c[static_cast<int>(i)] = (*it)[i].get<float>();
    // Written as a negated "inside" test so that NaN, which fails every comparison, is refused
    // too.
    if (!(c[static_cast<int>(i)] >= 0.0f && c[static_cast<int>(i)] <= 1.0f))
      fail("'color' values must be within 0..1");
  }
  return c;
}

// One list for all shapes: a misspelt field is refused, but a field that belongs to another shape,
// such as "arc" on a box, passes and has no effect. A new part field must be added here as well as
// where it is read.
const std::set<std::string>& known_fields() {
  static const std::set<std::string> fields = {
      "shape",    "size",     "radius",   "radius_top", "height", "tube",
      "arc",      "segments", "position", "rotation",   "scale",  "color",
      "emissive", "mirror",   "repeat",   "name",       "caps"};
  return fields;
}

// How much of a model to build: all of it; the middle version, every part with about two thirds
// of the sides on round shapes (a few pixels of outline at the sizes it is drawn); or the far-away
// version with fewer sides still and without the parts smaller than `min_extent` (collars, eyes,
// sparkles).
struct Detail {
  // With both flags off the part is built as written. min_extent is looked at only when low is
  // set.
  bool low = false;
  float min_extent = 0.0f;
  bool mid = false;
};

// Adds one copy of a part at the given placement.
void emit_part(MeshBuilder& builder, const json& part, const std::string& shape, const glm::mat4& m,
               const MeshBuilder::Style& style, const Detail& detail) {
  // A fraction is cut off, so 12.7 gives 12 sides.
  int segments = static_cast<int>(number(part, "segments", 12.0f, 3.0f, 64.0f));
  // A cap, not a fixed count: a cylinder that asks for 3 sides keeps 3.
  if (detail.low) segments = std::min(segments, shape == "sphere" ? 5 : 4);
  // Two thirds rounded up, with a floor that keeps the shape solid: 12 gives 26 / 3 = 8, while 3
  // gives 2 and is raised to 3, or to 4 for a sphere.
  if (detail.mid) segments = std::max((segments * 2 + 2) / 3, shape == "sphere" ? 4 : 3);
  if (shape == "box") {
    builder.box(m, vec3_field(part, "size", glm::vec3(1.0f)), style);
  } else if (shape == "wedge") {
    builder.wedge(m, vec3_field(part, "size", glm::vec3(1.0f)), style);
  } else if (shape == "cylinder") {
    const float r = required_number(part, "radius", 0.0f, 1000.0f);
    const float rt = number(part, "radius_top", r, 0.0f, 1000.0f);
    // One zero radius makes a point at that end; with both at zero there would be no surface at
    // all.
    if (r <= 0.0f && rt <= 0.0f) fail("a cylinder needs a radius above 0");
    bool caps = true;
    if (auto it = part.find("caps"); it != part.end()) {
      if (!it->is_boolean()) fail("'caps' must be true or false");
      caps = it->get<bool>();
    }
    const float h = required_number(part, "height", 0.0f, 1000.0f);
    builder.cylinder(m, r, rt, h, segments, style, caps);
  } else if (shape == "cone") {
    const float r = required_number(part, "radius", 0.0f, 1000.0f);
    builder.cylinder(m, r, 0.0f, required_number(part, "height", 0.0f, 1000.0f), segments, style);
  } else if (shape == "sphere") {
    // "size" wins over "radius" when both are given. It is the full extent, hence the half: [2, 4,
    // 2] gives radii (1, 2, 1).
    glm::vec3 radii;
    if (part.contains("size"))
      radii = vec3_field(part, "size", glm::vec3(1.0f)) * 0.5f;
    else
      radii = glm::vec3(required_number(part, "radius", 0.0f, 1000.0f));
    builder.sphere(m, radii, segments, style);
  } else if (shape == "torus") {
    const float r = required_number(part, "radius", 0.0f, 1000.0f);
    const float tube = required_number(part, "tube", 0.0f, 1000.0f);
    const float arc = number(part, "arc", 360.0f, 1.0f, 360.0f);
    // The ring gets twice the segments and the tube half of them. The default 12 gives 24 by 6;
    // the far version's 4 gives 8 by 3, because half of 4 would leave a flat tube.
    builder.torus(m, r, tube, arc, segments * 2, std::max(segments / 2, detail.low ? 3 : 4), style);
  } else {
    fail("unknown shape '" + shape + "' (box, cylinder, cone, sphere, torus, wedge)");
  }
}

// Builds into `scratch` and keeps it only when it is big enough for the detail asked for.
void emit_kept(MeshData& mesh, const json& part, const std::string& shape, const glm::mat4& m,
               const MeshBuilder::Style& style, const Detail& detail) {
  // Only the far version can drop parts, so the others are built straight into the mesh.
  if (!detail.low) {
    MeshBuilder builder(mesh);
    emit_part(builder, part, shape, m, style, detail);
    return;
  }
  MeshData scratch;
  MeshBuilder builder(scratch);
  emit_part(builder, part, shape, m, style, detail);
  // Needed for the bounds. They are measured after placement, so scale counts towards the size,
  // and each copy of a repeated part is judged by itself.
  scratch.finish();
  const glm::vec3 size = scratch.bounds.size();
  if (std::max({size.x, size.y, size.z}) < detail.min_extent) return;
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.insert(mesh.vertices.end(), scratch.vertices.begin(), scratch.vertices.end());
  // Scratch indices start at 0, so they are moved past the vertices already there: with 10
  // vertices in the mesh, index 2 becomes 12.
  for (std::uint32_t i : scratch.indices) mesh.indices.push_back(base + i);
}

// Checks one part and appends all its copies to the mesh. The shape's own fields are checked only
// while the first copy is built, so a failure can leave earlier parts in the mesh; the caller has
// to clear it.
void add_part(MeshData& mesh, const json& part, const Detail& detail) {
  if (!part.is_object()) fail("must be an object");
  for (auto it = part.begin(); it != part.end(); ++it)
    if (!known_fields().count(it.key())) fail("unknown field '" + it.key() + "'");
  auto shape_it = part.find("shape");
  if (shape_it == part.end() || !shape_it->is_string()) fail("needs a 'shape' string");
  const std::string shape = shape_it->get<std::string>();

  const MeshBuilder::Style style{color_field(part), number(part, "emissive", 0.0f, 0.0f, 1.0f)};
  const glm::vec3 position = vec3_field(part, "position", glm::vec3(0.0f));
  const glm::vec3 rotation = vec3_field(part, "rotation", glm::vec3(0.0f));
  const glm::vec3 scale = vec3_field(part, "scale", glm::vec3(1.0f), true);

  int count = 1;
  glm::vec3 step_offset(0.0f), step_rotation(0.0f), step_orbit(0.0f);
  if (auto rep = part.find("repeat"); rep != part.end()) {
    if (!rep->is_object()) fail("'repeat' must be an object");
    for (auto it = rep->begin(); it != rep->end(); ++it)
      if (it.key() != "count" && it.key() != "offset" && it.key() != "rotation" &&
          it.key() != "orbit")
        fail("unknown field 'repeat." + it.key() + "'");
    // The count includes the part itself, so 1 adds nothing extra.
    count = static_cast<int>(required_number(*rep, "count", 1.0f, 256.0f));
    step_offset = vec3_field(*rep, "offset", glm::vec3(0.0f));
    step_rotation = vec3_field(*rep, "rotation", glm::vec3(0.0f));
    step_orbit = vec3_field(*rep, "orbit", glm::vec3(0.0f));
  }
  bool mirror = false;
  if (auto mir = part.find("mirror"); mir != part.end()) {
    if (!mir->is_string() || mir->get<std::string>() != "x") fail("'mirror' can only be \"x\"");
    mirror = true;
  }

  // Steps are multiplied by the copy's number, so copy 0 stays at the part's own placement. A
  // count of 3 with orbit [0, 0, 120] puts copies at 0, 120 and 240 degrees.
  for (int i = 0; i < count; ++i) {
    const float k = static_cast<float>(i);
    const glm::mat4 orbit = part_matrix(glm::vec3(0.0f), step_orbit * k, glm::vec3(1.0f));
    // The orbit stands on the left and so acts last, swinging the placed part about the model's
    // origin. The stepped rotation sits inside the placement and turns each copy about its own
    // origin.
    const glm::mat4 m =
        orbit * part_matrix(position + step_offset * k, rotation + step_rotation * k, scale);
    emit_kept(mesh, part, shape, m, style, detail);
    if (mirror) {
      // A reflection across x = 0 of the placed part; the builder rewinds mirrored triangles.
      const glm::mat4 reflect = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
      emit_kept(mesh, part, shape, reflect * m, style, detail);
    }
  }
}

// The middle version from the parts (checked already, so this cannot fail); none when it would
// save under a tenth of the triangles, or would not have more than the far version.
void add_mid(ModelResult& result, const json& parts) {
  Detail mid;
  mid.mid = true;
  for (const json& part : parts) add_part(result.mid, part, mid);
  result.mid.finish();
  const std::size_t n = result.mid.triangle_count();
  // With 100 triangles in the full mesh, 90 are kept and 91 are dropped. An absent far version
  // counts as 0 triangles, so low must be settled before this runs.
  if (n * 10 > result.mesh.triangle_count() * 9 || n <= result.low.triangle_count())
    result.mid = {};
}

// A version listed under `key` in the model ("far", "mid"); on a bad list or part the whole model
// is refused, as for a bad part of the model itself.
bool add_given_version(const json& list, const std::string& key, const std::string& source,
                       MeshData& out, ModelResult& result) {
  if (!list.is_array() || list.empty()) {
    result.error = "render: " + source + ": \"" + key + "\" must be a list of parts";
  } else {
    // Stops at the first bad part, since result.error doubles as the loop's stop flag.
    for (std::size_t i = 0; i < list.size() && result.error.empty(); ++i) {
      std::string why;
      try {
        add_part(out, list[i], Detail{});
      } catch (const ModelError& e) {
        why = e.what;
      } catch (const json::exception& e) {
        why = e.what();
      }
      if (!why.empty())
        result.error = "render: " + source + ": " + key + " part " + std::to_string(i) + ": " + why;
    }
  }
  // The full mesh was already accepted by now, so ok has to be taken back. `out` is one of these
  // meshes, so its half-built parts go too.
  if (!result.error.empty()) {
    result.mesh = {};
    result.low = {};
    result.mid = {};
    result.ok = false;
    return false;
  }
  out.finish();
  return true;
}

}  // namespace

ModelResult parse_model(std::string_view text, const std::string& source) {
  ModelResult result;
  json doc;
  if (std::string why; !engine::parse_json_bounded(text, doc, why)) {
    result.error = "render: " + source + ": not valid JSON (" + why + ")";
    return result;
  }
  // The order of the tests matters: looking up "parts" by name in something that is not an object
  // would throw, and no handler stands around this line.
  if (!doc.is_object() || !doc.contains("parts") || !doc["parts"].is_array()) {
    result.error = "render: " + source + ": a model needs a \"parts\" list";
    return result;
  }
  const json& parts = doc["parts"];
  if (parts.empty()) {
    result.error = "render: " + source + ": the \"parts\" list is empty";
    return result;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    try {
      add_part(result.mesh, parts[i], Detail{});
    } catch (const ModelError& e) {
      std::string label = "part " + std::to_string(i);
      // The optional name is used only here, to give a label such as "part 3 (handle)".
      if (parts[i].is_object() && parts[i].contains("name") && parts[i]["name"].is_string())
        label += " (" + parts[i]["name"].get<std::string>() + ")";
      result.error = "render: " + source + ": " + label + ": " + e.what;
      result.mesh = {};
      return result;
    } catch (const json::exception& e) {
      result.error = "render: " + source + ": part " + std::to_string(i) + ": " + e.what();
      result.mesh = {};
      return result;
    }
  }
  // Must come before the far version, which takes its size limit from these bounds.
  result.mesh.finish();
  result.ok = true;

  // A far or middle version the model gives itself: a few plain parts standing in for the whole.
  if (const auto given_far = doc.find("far"); given_far != doc.end()) {
    // A list the model gives is used as it stands, without the test for saved triangles. A bad one
    // ends here, before "mid" is looked at.
    if (!add_given_version(*given_far, "far", source, result.low, result)) return result;
  } else {
    // A far version made from the parts; they were all checked above, so this cannot fail.
    const glm::vec3 size = result.mesh.bounds.size();
    // Parts under 7% of the model's longest side are left out: a model of size (1, 2, 0.5) drops
    // those smaller than 0.14.
    const Detail low{true, 0.07f * std::max({size.x, size.y, size.z})};
    for (const json& part : parts) add_part(result.low, part, low);
    result.low.finish();
    if (result.low.triangle_count() * 10 > result.mesh.triangle_count() * 9) result.low = {};
  }
  if (auto given_mid = doc.find("mid"); given_mid != doc.end())
    add_given_version(*given_mid, "mid", source, result.mid, result);
  else
    add_mid(result, parts);
  return result;
}

// The path doubles as the source name, so errors in the content name the file too.
ModelResult load_model_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ModelResult r;
    r.error = "render: " + path + ": cannot open the model file";
    return r;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return parse_model(ss.str(), path);
}

}  // namespace engine
