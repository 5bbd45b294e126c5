#pragma once
// What an object looks like: a procedural model by name (content/models/<model>.json) with a tint.
#include <optional>
#include <span>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  std::string model;
  glm::vec4 tint{1.0f};
  /// Draws a soft dark disc on the ground under the object.
  bool blob_shadow = false;
  /// Drawn with a flat look, ignoring the lights (labels, effects).
  bool unlit = false;
  /// Its edge-on faces go as dark as the drawing camera's `outline` says (the swarm's arrows).
  bool outlined = false;
  /// Fades out near the camera (see Camera::near_fade_start); off for what rides with the
  /// camera at a fixed distance, like the swarm's own badge.
  bool fade_near = true;
};

/// A ribbon mesh along a list of points (the road): built by the renderer on first draw.
class RibbonRenderer : public Component {
 public:
  std::vector<glm::vec3> points;  // world
  float width = 6.0f;
  glm::vec4 color{0.35f, 0.38f, 0.45f, 1.0f};
  glm::vec4 edge_color{1.0f, 1.0f, 1.0f, 1.0f};
  /// Bumped when the points change so the renderer rebuilds its mesh.
  int version = 0;
};

/// Text in the 3D scene (count label, gate labels, podium labels), facing the object's -z.
class TextMesh : public Component {
 public:
  std::string text;
  glm::vec4 color{1.0f};
  /// Letter height in world units.
  float size = 1.0f;
  bool outline = true;
  /// As MeshRenderer::fade_near.
  bool fade_near = true;
};

/// The camera of the scene: perspective, looking along its object's +z. Of the active cameras
/// the one with the highest depth draws (the first of them on a tie), so a screen can show its
/// own view by switching a camera on.
class Camera : public Component {
 public:
  int depth = 0;
  /// Vertical field of view, degrees; the floor of the view when `horizontal_fov_degrees` is set.
  float fov_degrees = 60.0f;
  /// Horizontal field of view, degrees (0 = unused). A runner steers sideways, so what must
  /// stay in view is a width: the vertical angle follows from the screen's shape.
  float horizontal_fov_degrees = 0.0f;
  /// The vertical angle for a screen of this aspect (width / height), degrees.
  float vertical_fov_for(float aspect) const;
  /// Where `world` shows on a screen of this aspect: x and y from 0 to 1 from its bottom-left
  /// corner; nothing when the point lies behind the camera.
  std::optional<glm::vec2> screen_point(glm::vec3 world, float aspect) const;
  /// The camera that draws `world`: of the active ones the highest depth, the first on a tie.
  static Camera* drawing(World& world);
  float near_plane = 0.3f;
  float far_plane = 500.0f;
  glm::vec4 sky_top{0.35f, 0.62f, 0.95f, 1.0f};
  glm::vec4 sky_bottom{0.85f, 0.93f, 1.0f, 1.0f};
  glm::vec4 fog_color{0.80f, 0.90f, 1.0f, 1.0f};
  /// The endless ground plane under the scene.
  glm::vec4 ground_color{0.56f, 0.80f, 0.42f, 1.0f};
  /// How dark the outlined models' edges go, 0..1: strong over a ground as light as they are.
  float outline = 0.0f;
  float fog_start = 60.0f;
  float fog_end = 220.0f;
  float ground_height = -0.5f;
  /// What comes nearer than `near_fade_start` (depth along the view) fades out and is gone at
  /// `near_fade_end`: a passed gate's label or a felled figure must not fill the screen.
  float near_fade_start = 2.6f;
  float near_fade_end = 0.9f;
  /// The part of the window the view is composed for, as fractions of it (left, bottom, width,
  /// height): the field of view spans this rectangle and the camera's axis meets its centre, and
  /// the rest of the window sees on past its edges. A view shown through a window in the
  /// interface is then framed for that window at every screen shape.
  glm::vec4 frame{0.0f, 0.0f, 1.0f, 1.0f};
  /// The frame's width over its height in pixels, as last laid out (0: not known yet), so that
  /// what stands in front of the camera can be fitted to the frame before it is drawn.
  float frame_aspect = 0.0f;
  /// The largest factor s for which every world point `centre + s * offset` lies in the framed
  /// view; 0 when the frame's shape is not known or `centre` is out of view.
  float fit_scale(const glm::vec3& centre, std::span<const glm::vec3> offsets) const;
};

}  // namespace engine
