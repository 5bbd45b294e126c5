#pragma once
// The one game controller of the game scene: loads the level the record points at, starts
// runs, and keeps the two figures the success screen turns into coins.
#include <cstddef>
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"
#include "platform/core/sequence.h"
#include "platform/core/signal.h"

namespace KestrelQuiverfall {

class ArrowPapaController;
class Holder;
class MapHelper;

class GameController : public engine::Component {
 public:
  static GameController* instance;
  static GameController* Instance() { return instance; }

  // What the run announces to the screens above it.
  /// A run was asked to start: the buttons slide out.
  engine::Signal<> game_started;
  /// The run is over: true when it was won (on a step or at the destination).
  engine::Signal<bool> run_ended;
  /// A squad on the track fell where it stood (world position); its coins go into the record
  /// right after.
  engine::Signal<glm::vec3> squad_paid;

  /// True while the swarm flies the track.
  bool is_gaming = false;
  engine::Ref<ArrowPapaController> arrow_papa;
  engine::Ref<MapHelper> map_helper;

  float Magnification() const { return magnification; }
  int Residual() const { return enemy_residual_value; }

  /// Loads the level the record points at; a level that cannot be loaded gets a clear error
  /// naming its file, and the first level that loads is played instead (the record then points
  /// at it, so that what is reported is what was played).
  void init_map();
  /// Builds level `level` out of sight on the level shelf (run/level_shelf.h), with room in the
  /// pool for this swarm's arrows, so that the next init_map() that wants it only has to put it
  /// in place. The result screens call it while they stand.
  void prepare_map(std::int32_t level);
  /// The level built by prepare_map() (or on the start screen) and not used yet, or -1; and its
  /// map, or null.
  std::int32_t prepared_level() const;
  MapHelper* prepared_map() const;
  /// No level at all could be loaded: the game cannot go on.
  bool no_level() const { return no_level_; }
  /// The record's level is still being downloaded (the browser build): init_map() runs again
  /// once it has come, and no run starts until then.
  bool level_arriving() const { return level_arriving_; }
  void start_game();
  /// Between start_game() and the swarm setting off (the start delay).
  bool run_starting() const;
  engine::Sequence active_arrow();
  /// Adds to the podium pot (it accumulates).
  void get_enemy_residual_value(int value);
  /// A track squad standing at `where` (world position) pays `value` coins.
  void killed_enemy_rewarded(int value, glm::vec3 where);
  /// Ends the run: `is_gaming` false, then `run_ended` is announced.
  void end_run(bool won);
  void update_magnification(float _magnification);
  void clean_arrow();
  void upgrade_arrow();

  void awake() override;
  void start() override;
  void on_destroy() override;
  void on_application_pause(bool paused) override;

 private:
  bool no_level_ = false;
  bool level_arriving_ = false;
  /// Waits for the level file being downloaded, then loads the level.
  engine::Sequence wait_for_level(std::string file);
  /// The player record's holder, found on first use and kept while it lives.
  Holder* holder();
  engine::Ref<Holder> holder_;
  engine::SequenceHandle start_run_;
  engine::Connection arrow_upgraded_;
  int enemy_residual_value = 0;
  float magnification = 0.0f;
};

}  // namespace KestrelQuiverfall
