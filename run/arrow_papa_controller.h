#pragma once
// The player's swarm. It keeps the arrows it counts (arrow_number, on the label and in every
// rule) apart from the arrows it shows (pooled objects under the core, at most
// show_arrow_full_number of them): shown = min(counted, cap) after every count change.
//
//   Sections: editor values; formation (rings and walls); count changes and the end of a run;
//   motion and steering; sound.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"
#include "platform/core/sequence.h"
#include "platform/tween/tween.h"

namespace engine {
class AudioSource;
class BoxCollider;
class ParticleSystem;
}  // namespace engine

namespace KestrelQuiverfall {

class ArrowNumberHelper;
class CameraFollowHelper;
class GameController;

class ArrowPapaController : public engine::Component {
 public:
  /// Rings in the ring table; the 39 rings hold 4409 arrows together.
  static constexpr int kRings = 39;
  static constexpr int kRingCapacity = 4409;
  /// The swarm's core flies this high above the road, wherever it is steered.
  static constexpr float kCoreHeight = 1.5f;

  // ---- Editor values (declaration order of the saved layout) ----
  /// Parent of every shown arrow; carries the swarm's BoxCollider sensor.
  engine::Ref<engine::Transform> arrow_core;
  /// Core width factor at the edge of the steering band.
  float arrow_group_scale_zoom_with_x_aixs = 0.7f;
  /// Extra core height (scale units) at the edge of the steering band.
  float arrow_group_scale_zoom_with_y_aixs = 0.4f;
  /// World units between rings, and between wall columns and rows.
  float arrow_spacing = 0.25f;
  /// Game seconds of the straight sprint through the podium area.
  float sprint_time = 6.0f;
  engine::Ref<engine::ParticleSystem> upgrade_particle_player;
  engine::Ref<engine::ParticleSystem> consume_particle_player;
  engine::Ref<ArrowNumberHelper> number_helper;
  /// Cap on shown arrows, 1 .. kRingCapacity.
  std::int32_t show_arrow_full_number = 300;
  /// Arrows per ring; filled when the object is created.
  std::vector<std::int32_t> sturn_array;
  /// Half-width of the steering band in world units (the editor value is halved on creation).
  float full_count = 3.0f;
  /// False on the track, true from the podium entry until the next reset.
  bool ready_to_check_podium = false;
  /// Wall stage: 0 at the podium entry, +1 per cleared podium.
  std::int32_t pasd = 0;
  /// Depth scale of the core; every reset and steering step puts it back.
  float arrow_core_scale_z_axis = 3.0f;
  /// Slot the upgrade buttons use for their pending particle hide.
  engine::SequenceHandle helper;

  std::int32_t we_have_arrow_number() const { return arrow_number; }
  std::int32_t Arrow_Number() const { return arrow_number; }
  /// Arrows under the core right now.
  int shown_arrow_count() const;

  // ---- Formation ----
  /// Full reset at the start of a level: stands on the track's first point with the player's
  /// starting arrows in rings, label shown, camera at its default pose.
  void init_arrow_papa();
  /// The same; the shop calls it so the waiting swarm shows a newly equipped skin.
  void reset_self() { init_arrow_papa(); }
  /// Counts one arrow and shows it at ring position `index` when index < cap.
  void create_new_arrow(int index);
  /// Counts one arrow and shows it in the next free ring position while under the cap.
  void create_new_arrow();
  void arrow_papa() { create_new_arrow(); }
  /// Gives every shown arrow back to the pool; the count stays.
  void clean_arrow_core();
  /// Shows 300 more arrows at positions 0..299 (a debugging aid nothing in the game calls).
  void create_hundred_arrow();
  /// Ring (from 1) of ring position `index`.
  int get_turns(int index) const;
  /// Arrows in ring `turns`.
  int get_numbers(int turns) const;
  /// Arrows in the rings inside ring `turns`: the first index of that ring.
  int get_last(int turns) const;
  /// Slot of position `index` within its ring `turns`.
  int get_number_with_turns(int index, int turns) const;
  /// Places one shown arrow at ring position `index` and grows the sensor to its ring.
  void init_arrow_position(int index, engine::Transform& arrow);
  /// Podium entry (chap >= 0, the game passes 0): straight sprint, camera swing, first wall.
  void rearrange_arrow(int chap);
  /// The next, wider wall after a podium has been cleared.
  void rearrange_arrow();

  // ---- Count changes and the end of a run ----
  /// Adds m arrows, showing them up to the cap. The count saturates at INT32_MAX.
  void increase_arrow(int m);
  /// Takes `count` arrows; false (and every arrow gone, count 0) when fewer were counted.
  bool consume_arrows(int count);
  /// Takes one arrow; false when none was counted.
  bool consume_arrows();
  /// Takes m arrows; a shortfall ends the run as lost.
  void reduce_arrow(int m);
  /// Takes N / m arrows (integer division, N / 0 taken as 0); never ends the run.
  void division_arrow(int m);
  bool arrow_is_exhausted() const { return arrow_number <= 0; }
  /// Ends the run: won (every tween stops, success screen) or lost (the swarm pauses where it
  /// is, failure screen). Only the first call of a run acts: a long step can reach the end twice.
  void arrow_exhausted(bool on_podium);
  /// The run has ended and nothing may act on it until the next level is set up or started.
  bool run_over() const { return run_over_; }
  /// The destination behind the last podium: won, then every tween stops once more.
  void trigger_destination();

  // ---- Motion and steering ----
  /// Starts the run: reports the level start, flies the swarm through `list` at 8 units/s
  /// facing along the track, and sets the game controller's is_gaming.
  void active_arrow(const std::vector<glm::vec3>& list);
  void on_touch_move(const glm::vec3& location) { update_arrow_location(location); }
  /// Places the core sideways at location.x (clamped to the band) with the band's squeeze.
  void update_arrow_location(const glm::vec3& location);
  /// The core's scale for a sideways offset x: (1, 1, z) at the centre, (X, 1 + Y, z) at the
  /// band's edge and beyond.
  glm::vec3 squeeze_scale(float x) const;
  /// The running path tween (or the paused one of a lost run).
  const engine::Tween& path_tween() const { return m_path; }
  const engine::Tween& sprint_tween() const { return m_sprint; }

  // ---- Sound ----
  /// One sound by name on the swarm's own audio source (nothing when sound is off or unknown).
  void play_sound(const std::string& name);

  void awake() override;
  std::string check_layout() const override;

 private:
  bool run_over_ = false;
  /// The scene's game controller and camera rig, found on first use and kept while they live.
  GameController* game();
  CameraFollowHelper* camera();
  engine::Ref<GameController> game_;
  engine::Ref<CameraFollowHelper> camera_;
  /// The shown arrow with the highest child index goes back to the pool.
  void remove_last_arrow();
  /// Takes one arrow of the equipped skin from the pool and puts it under the core.
  engine::Transform* take_arrow();
  void lay_out_wall(int row_width);
  void refresh_label();
  engine::BoxCollider* core_collider() const;

  std::int32_t arrow_number = 0;
  engine::Ref<engine::AudioSource> audio_player;
  engine::Tween m_path;
  engine::Tween m_sprint;
};

}  // namespace KestrelQuiverfall
