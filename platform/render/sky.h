#pragma once
// The sky and ground plane behind the scene, worked out on the CPU: their colour along a view
// ray, and a mesh over the screen whose corner colours, interpolated, give the same picture.
// Drawing that mesh costs a pixel no maths, where the full sky shader normalises a ray, blends
// two gradients and fogs the ground per pixel. Only the sun's small bright disc cannot be
// interpolated: where it may show, the backend shades the sky per pixel instead.
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/renderer.h"

namespace engine {

struct SkyVertex {
  glm::vec2 ndc;  // -1..1 across the screen
  glm::vec4 color;
};

/// The sky's colour along the normalised direction `dir` seen from `eye`, or the fogged ground
/// plane where the ray meets it: the same formulas as the per-pixel sky shader, without the sun.
glm::vec3 sky_color(const CameraView& cam, const glm::vec3& eye, const glm::vec3& dir);

/// Whether the sun's disc or glow can reach any pixel of the view: then the sky needs its
/// per-pixel shader. False for a view that is no perspective camera.
bool sun_may_show(const CameraView& cam);

/// Triangles covering the screen (three vertices each) with the sky's colours at their corners.
/// Rows are packed where the colours change quickly (the horizon, the ground's fog), so that
/// the interpolated picture stays within about one step of 255 of the exact one. `out` is
/// cleared first and keeps its room from frame to frame.
void build_sky_gradient(const CameraView& cam, std::vector<SkyVertex>& out);

/// Whether `a` and `b` give the same gradient on screen, so that the one built for `a` can be
/// drawn again for `b`. The picture depends on where world up points in the camera's own space,
/// the eye's height over the ground, the projection and the colours: not on where the camera is
/// nor on how it turns about the vertical, so a run along a winding track builds it once.
bool same_sky_gradient(const CameraView& a, const CameraView& b);

}  // namespace engine
