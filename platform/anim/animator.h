#pragma once
// Animators play named states of a controller file, content/<controller>.json:
//   { "states": { "Die": { "length": 0.6, "loop": false,
//       "tracks": [ { "path": ".", "property": "rotation", "keys": [[0, 0,0,0], [0.6, 90,0,0]] } ],
//       "events": [ { "time": 0.6, "handler": "on_item_out_stage" } ] } },
//     "default": "Idle" }
// A track moves a property (position, rotation, scale: local, in units and degrees; active:
// 0 or 1; parent_position: x and y in fractions of the parent interface rect's size, z in
// units, so a panel parked one screen away stays off screen on any shape) of the object at
// `path` below the animator; an event calls the named handler on
// the animator object's components when the state's time passes it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace engine {

struct AnimationTrack {
  std::string path;
  enum class Property {
    Position,
    Rotation,
    Scale,
    Active,
    ParentPosition
  } property = Property::Position;
  std::vector<std::pair<float, glm::vec3>> keys;  // time, value (sorted)
};

struct AnimationEvent {
  float time = 0.0f;
  std::string handler;
};

struct AnimationState {
  std::string name;
  float length = 0.0f;
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;
};

struct AnimatorController {
  std::vector<AnimationState> states;
  std::string default_state;
  const AnimationState* find(std::string_view name) const;
};

/// The controller of `resource`, parsed once per engine and shared by its animators (a pooled
/// object built again must not parse its file again); errors are not kept.
std::shared_ptr<const AnimatorController> shared_controller(class Engine& engine,
                                                            const std::string& resource,
                                                            std::string* error);
/// Parses a controller file; nullptr with `error` naming the file on bad data.
std::shared_ptr<const AnimatorController> load_controller(class Engine& engine,
                                                          const std::string& resource,
                                                          std::string* error);

class Animator : public Component {
 public:
  /// Resource path of the controller file (editor value).
  std::string controller;
  float speed = 1.0f;

  /// Starts `state` from its beginning (a state that is playing restarts). Unknown states are
  /// remembered but move nothing.
  void play(std::string_view state);
  const std::string& current_state() const;
  /// Seconds into the current state.
  float state_time() const { return time_; }
  /// The states started so far, oldest first (tests and tools read it): the latest kHistoryKept,
  /// since a looping coin counter plays a state for every coin of a long session.
  std::vector<std::string> history() const;
  static constexpr std::size_t kHistoryKept = 256;
  bool finished() const;

  std::string check_layout() const override;
  void awake() override;
  void update() override;

 private:
  void apply(const AnimationState& state, float t);
  /// The kept name equal to `state`: the controller's own, or one this animator keeps for a
  /// state its controller lacks. Playing a state then copies no text.
  const std::string* name_of(std::string_view state);
  std::shared_ptr<const AnimatorController> controller_;
  const std::string* state_ = nullptr;
  float time_ = 0.0f;
  std::uint64_t plays_ = 0;  // counts play(): an event handler that starts a state is seen by it
  // A ring of the latest names, inside the component: an animator first played mid-run (a
  // podium's step, a pooled arrow) makes no room then.
  std::array<const std::string*, kHistoryKept> history_{};
  std::size_t history_first_ = 0;
  std::size_t history_count_ = 0;
  std::vector<std::unique_ptr<std::string>> unknown_states_;
};

}  // namespace engine
