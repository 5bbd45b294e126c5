#pragma once
// Procedural models from data: content/models/<name>.json is a list of simple parts compiled into
// one mesh with vertex colours and normals.
//
//   { "about": "a note for people", "parts": [ { "shape": "cylinder", "radius": 0.03, "height":
//   0.8,
//                  "position": [0, 0, -0.1], "rotation": [90, 0, 0], "color": [0.8, 0.1, 0.1] } ] }
//
// Keys beside "parts" are left for people ("about"). Part fields (world units, degrees):
//   shape     box | cylinder | cone | sphere | torus | wedge
//   size      [x, y, z]            box, wedge; sphere (an ellipsoid of that full size)
//   radius    number               cylinder (bottom), cone (base), sphere, torus (ring)
//   radius_top number              cylinder only; defaults to radius (0 makes a cone)
//   height    number               cylinder, cone (along the part's +y, centred)
//   caps      true | false         cylinder: closed ends (default true; off for hidden ends)
//   tube, arc number, degrees      torus: tube radius and how much of the ring (360: closed)
//   segments  3..64                roundness of round shapes (default 12)
//   position, rotation, scale      placement; rotation is Euler Z, then X, then Y; scale may be a
//   number color     [r, g, b(, a)] 0..1 or "#rrggbb"; alpha < 1 draws the part see-through
//   emissive  0..1                 how much the part ignores the lights (flames, glows)
//   mirror    "x"                  also adds the part mirrored across x = 0 (arms, legs)
//   repeat    { "count": n, "offset": [x, y, z], "rotation": [x, y, z], "orbit": [x, y, z] }
//             n copies, each moved on by offset and turned by rotation; orbit also swings the
//             copy about the model's origin (three fletching vanes round the shaft)
// Beside "parts", an optional "far" list of parts (same fields) is the model seen from far away:
// a handful of triangles for what covers a few pixels on screen. Without it the far version is
// the parts with fewer sides and without the small ones. An optional "mid" list is the model at
// middle distance (a crowd of arrows close to the camera, where every triangle counts hundreds of
// times); without it the middle version is every part with fewer sides on its round shapes.
#include <string>
#include <string_view>

#include "platform/render/mesh.h"

namespace engine {

struct ModelResult {
  bool ok = false;
  MeshData mesh;
  /// The same model for far away: round shapes with few sides, small parts left out; empty when
  /// that would save under a tenth of the triangles.
  MeshData low;
  /// The model at middle distance: its "mid" list, or every part with round shapes of about two
  /// thirds of their sides (empty when that would save under a tenth of the triangles).
  MeshData mid;
  /// "render: <source>: part 3: unknown shape 'blob'" when not ok.
  std::string error;
};

/// Compiles a model from its JSON text; `source` names it in errors (usually the file path).
ModelResult parse_model(std::string_view json_text, const std::string& source);
/// Reads and compiles a model file; a missing or unreadable file is an error naming the path.
ModelResult load_model_file(const std::string& path);

}  // namespace engine
