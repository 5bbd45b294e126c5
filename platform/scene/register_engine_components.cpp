/*
 * Binds string names to the engine's component types and to pointers to their members, so that
 * values can be matched to fields by name. The strings are separate from the C++ identifiers:
 * renaming a member leaves its registered name as it was, while changing a string changes the name
 * it is found by.
 */
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/scene/particle_system.h"

namespace engine {

void register_engine_components(Registry& r) {
  r.add<BoxCollider>("BoxCollider")
      .field("center", &BoxCollider::center)
      .field("size", &BoxCollider::size);
  r.add<AudioSource>("AudioSource").field("volume", &AudioSource::volume);
  r.add<Animator>("Animator")
      .field("controller", &Animator::controller)
      .field("speed", &Animator::speed);
  r.add<MeshRenderer>("MeshRenderer")
      .field("model", &MeshRenderer::model)
      .field("tint", &MeshRenderer::tint)
      .field("blob_shadow", &MeshRenderer::blob_shadow)
      .field("unlit", &MeshRenderer::unlit)
      .field("outlined", &MeshRenderer::outlined)
      .field("fade_near", &MeshRenderer::fade_near);
  // `points` and `version` are not registered here: code that sets the points must also bump the
  // version to have the mesh rebuilt.
  r.add<RibbonRenderer>("RibbonRenderer")
      .field("width", &RibbonRenderer::width)
      .field("color", &RibbonRenderer::color)
      .field("edge_color", &RibbonRenderer::edge_color);
  r.add<TextMesh>("TextMesh")
      .field("text", &TextMesh::text)
      .field("color", &TextMesh::color)
      .field("size", &TextMesh::size)
      .field("outline", &TextMesh::outline)
      .field("fade_near", &TextMesh::fade_near);
  // Several names are shorter than their members, such as "fov" for `fov_degrees`. With
  // "horizontal_fov" above 0, "fov" becomes a lower limit: at 60 for both, an aspect of 0.5 gives
  // about 98 degrees vertically, and an aspect of 2 gives about 32, raised to 60. `frame` and
  // `frame_aspect` stay out of the list.
  r.add<Camera>("Camera")
      .field("fov", &Camera::fov_degrees)
      .field("horizontal_fov", &Camera::horizontal_fov_degrees)
      .field("near", &Camera::near_plane)
      .field("far", &Camera::far_plane)
      .field("sky_top", &Camera::sky_top)
      .field("sky_bottom", &Camera::sky_bottom)
      .field("fog_color", &Camera::fog_color)
      .field("ground_color", &Camera::ground_color)
      .field("outline", &Camera::outline)
      .field("fog_start", &Camera::fog_start)
      .field("fog_end", &Camera::fog_end)
      .field("ground_height", &Camera::ground_height)
      .field("near_fade_start", &Camera::near_fade_start)
      .field("near_fade_end", &Camera::near_fade_end)
      .field("depth", &Camera::depth);
  // awake() reads "play_on_awake" and sizes the particle buffer from the burst, rate, duration,
  // loop and lifetime values, so these need to be set before it runs.
  r.add<ParticleSystem>("ParticleSystem")
      .field("burst", &ParticleSystem::burst)
      .field("rate", &ParticleSystem::rate)
      .field("duration", &ParticleSystem::duration)
      .field("loop", &ParticleSystem::loop)
      .field("play_on_awake", &ParticleSystem::play_on_awake)
      .field("lifetime", &ParticleSystem::lifetime)
      .field("speed", &ParticleSystem::speed)
      .field("spread", &ParticleSystem::spread)
      .field("size", &ParticleSystem::size)
      .field("gravity", &ParticleSystem::gravity)
      .field("color_start", &ParticleSystem::color_start)
      .field("color_end", &ParticleSystem::color_end);
}

}  // namespace engine
