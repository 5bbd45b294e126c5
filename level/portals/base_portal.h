#pragma once
// Gates across the track: each shows a sign and a number and changes the swarm's count once.
// Gates stand in pairs; taking one closes its partner. Static gates stand still, dynamic ones
// sweep sideways along their local X for as long as the level lives.
#include <array>
#include <cstdint>
#include <string>

#include "platform/core/game_object.h"
#include "platform/tween/tween.h"

namespace engine {
class BoxCollider;
class TextMesh;
}  // namespace engine

namespace KestrelQuiverfall {

enum class PortalIncreaseType : std::int32_t {
  Increase = 0,
  Reduce = 1,
  Multiply = 2,
  Division = 3
};

class BasePortal : public engine::Component {
 public:
  /// Half the sweep width of a dynamic gate, local units along the gate's X.
  float full_offset = 0.0f;
  /// The moving part; its child "ban1" is the sensor the swarm's core meets.
  engine::Ref<engine::Transform> son;
  PortalIncreaseType type = PortalIncreaseType::Increase;
  std::int32_t magnification = 0;
  /// Seconds of one full sweep from one end to the other (dynamic gates).
  float time = 0.0f;
  engine::Ref<engine::TextMesh> tips;
  /// The gate beside this one: set in the template or linked when the two sensors touch.
  engine::Ref<BasePortal> partner;
  /// Signs by type; the last one is the division sign.
  const std::array<std::string, 4> tips_type{"+", "-", "X", "\u00F7"};

  /// Label, and for dynamic gates the sweep; runs once before the gate's first frame.
  virtual void init_self() = 0;
  /// A trigger contact of the sensor, relayed by its PortalTriggerHelper: pairing.
  virtual void on_trigger_contact(engine::BoxCollider& other) = 0;

  /// Marks this gate and its partner as taken and switches both sensors off.
  void trigger_me();
  bool Click() const { return click; }
  void set_Click(bool value) { click = value; }

  /// The text the label shows, e.g. "+10", "\u00F72".
  std::string label_text() const;
  /// The sensor "ban1" under son, or nullptr when the layout lacks it.
  engine::BoxCollider* sensor() const;

  /// The type this class is placed with.
  virtual PortalIncreaseType class_type() const = 0;

  void start() override { init_self(); }
  std::string check_layout() const override;

 protected:
  void write_label();
  /// Pairing shared by every gate class.
  void pair_with(engine::BoxCollider& other);

  bool click = false;
};

/// Gates that stand still.
class StaticPortal : public BasePortal {
 public:
  void init_self() override { write_label(); }
  void on_trigger_contact(engine::BoxCollider& other) override { pair_with(other); }
};

/// Gates whose son sweeps between -full_offset and +full_offset at constant speed.
class DynamicPortal : public BasePortal {
 public:
  void init_self() override;
  void on_trigger_contact(engine::BoxCollider& other) override { pair_with(other); }
  /// End of one leg: the next leg goes to the other end and lasts `time`.
  void on_move_finished();
  std::string check_layout() const override;
  /// The leg now running (tests read its duration).
  const engine::Tween& current_leg() const { return leg_; }

 private:
  void start_leg(float to, float duration);
  engine::Tween leg_;
};

// Each class is placed with its own type; the constructor makes it the default so a template
// may leave "type" out, and the layout check refuses a gate whose type says otherwise.
#define QF_GATE_CLASS(Name, Motion, Kind)                                               \
  class Name final : public Motion {                                                    \
   public:                                                                              \
    Name() { type = PortalIncreaseType::Kind; }                                         \
    PortalIncreaseType class_type() const override { return PortalIncreaseType::Kind; } \
  };
QF_GATE_CLASS(IncreasePortalStatic, StaticPortal, Increase)
QF_GATE_CLASS(IncreasePortalDynamic, DynamicPortal, Increase)
QF_GATE_CLASS(ReducePortalStatic, StaticPortal, Reduce)
QF_GATE_CLASS(ReducePortalDynamic, DynamicPortal, Reduce)
QF_GATE_CLASS(MultiplyPortalStatic, StaticPortal, Multiply)
QF_GATE_CLASS(MultiplyPortalDynamic, DynamicPortal, Multiply)
QF_GATE_CLASS(DivisionPortalStatic, StaticPortal, Division)
QF_GATE_CLASS(DivisionPortalDynamic, DynamicPortal, Division)
#undef QF_GATE_CLASS

}  // namespace KestrelQuiverfall
