#pragma once
// The next level, built ahead while a still screen stands (the start screen, a result screen),
// so that the frame that shows it only puts it in place. It waits under an inactive shelf on an
// object that survives scene loads: nothing of it wakes, draws or moves until it is taken, and a
// level built on the start screen is still there when the game scene asks for it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/sequence.h"

namespace engine {
class Engine;
class World;
}  // namespace engine

namespace KestrelQuiverfall {

class MapHelper;

/// The template resource of level `level` ("Quiverfall/Prefabs/map/Map_3").
std::string level_resource(std::int32_t level);

/// Instantiates level `level` under `parent` (a root when null); null (error logged, nothing
/// left behind) when it fails.
MapHelper* build_level(engine::Engine& engine, std::int32_t level,
                       engine::Transform* parent = nullptr);

class LevelShelf : public engine::Component {
 public:
  /// The process's shelf, made on first use.
  static LevelShelf& of(engine::World& world);

  /// Builds level `level` out of sight, starting in the next frame: its text is read in one frame
  /// and its objects built a few a frame over the next ones (asleep until the last is made), so
  /// that no frame is a hitch; then its text is dropped and its music made, a frame each, and the
  /// equipped skin's arrow pool grows a few arrows a frame, up to `swarm_arrows` and one for each
  /// hit point of the level's squads. A level asked for again replaces the one built, also one
  /// still being built.
  void prepare(std::int32_t level, std::size_t swarm_arrows);
  /// The level built and not taken yet, or -1; and its map, or null.
  std::int32_t prepared_level() const { return prepared_ ? prepared_level_ : -1; }
  MapHelper* prepared_map() const { return prepared_.get(); }
  /// The prepared level `level` off the shelf, a root, waking now as a level built here would;
  /// null when none was built for it (one built for another level is dropped).
  MapHelper* take(std::int32_t level);

 private:
  engine::Sequence build(std::int32_t level, std::size_t swarm_arrows);
  engine::Ref<MapHelper> prepared_;
  std::int32_t prepared_level_ = -1;
  engine::Ref<engine::Transform> shelf_;
  engine::SequenceHandle building_;
};

}  // namespace KestrelQuiverfall
