#pragma once
// The burst of coins that flies from a claim button to the coin counter: waves that grow and
// then shrink, each coin spinning along a straight line paced by a curve, put to sleep on arrival
// for the next flight (a run's squads start many).
// Purely visual: whoever starts a flight credits the coins.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"

namespace KestrelQuiverfall {

/// A curve of (time, value) keys, linear between keys and flat beyond the ends; 1 with no keys.
struct PaceCurve {
  std::vector<glm::vec2> keys;
  float evaluate(float t) const;
};

/// What CoinAnimation and its twin Coin_Animation share: every field and every step.
class CoinFlightBase : public engine::Component {
 public:
  /// One coin in flight.
  struct Coin {
    float mMoveProgress = 0.0f;
    engine::Ref<engine::Transform> mTransform;
    glm::vec3 mRotateSpeed{0.0f};  // degrees per second about local x, y, z
    glm::vec3 startIn{0.0f};
    glm::vec3 targetIn{0.0f};
    int type = 0;
  };

  /// Coin templates (resource paths), by coin type.
  std::vector<std::string> mCoinPrefab;
  /// Seconds between two waves.
  float mRate = 0.03f;
  /// Distance units per second that set a flight's pace factor.
  float mMoveSpeed = 10.0f;
  PaceCurve mMoveSpeedCurve;
  float mRotateSpeed = 3.0f;
  /// Half-width of the start scatter, per axis.
  float startRangeOffect = 1.0f;
  engine::Ref<engine::Transform> Textpos;
  engine::Ref<engine::Transform> Textpos1;
  /// The coin created last.
  engine::Ref<engine::GameObject> go;

  /// From `textpos1` to `textpos` (or to `pos` when `Isrotate`), `index` waves of coin type `obj`.
  void getPlay(int obj, int index, engine::Transform* textpos1, engine::Transform* textpos,
               bool Isrotate, glm::vec3 pos = glm::vec3(0.0f));
  /// The same from Textpos1 to Textpos.
  void GetPlay(int obj, int index, bool Isrotate, glm::vec3 pos = glm::vec3(0.0f));
  /// Starts one flight on this object; returns its pace factor.
  float BeginAnimation(int type, glm::vec3 source, glm::vec3 target, int count, bool Isrotate);
  engine::Sequence OnAnimation(float flyTime, int type, glm::vec3 source, glm::vec3 target,
                               int count, bool Isrotate);

  /// The world position that puts a coin of this flight at `canvas_point` (canvas units). A
  /// coin's place on screen follows its parent's rect, not the world: the ends of a flight
  /// between elements anchored apart (the counter at the top) must be worked out this way.
  glm::vec3 world_at_canvas(glm::vec2 canvas_point) const;
  /// The same for the centre of `element`'s rect.
  glm::vec3 world_at(const engine::Transform& element) const;

  /// Flights still running on this object (tests and tools read it).
  int flights() const { return flights_->running; }

 protected:
  /// The twin's own static Play.
  virtual void play_through_instance(int type, glm::vec3 source, glm::vec3 target, int count,
                                     bool Isrotate) = 0;

 private:
  engine::GameObject* spawn(int type, glm::vec3 source, bool Isrotate);
  /// A coin that arrived: asleep under this object until a flight wants one of its type.
  void put_away(engine::GameObject& coin, int type);
  /// Sleeping coins by type.
  std::vector<std::vector<engine::Ref<engine::GameObject>>> spare_;
  /// What the running flights share with this object, which they may outlive.
  struct Flights {
    Flights();
    int running = 0;
    /// The coin lists of ended flights, their room kept for the next ones.
    std::vector<std::vector<Coin>> spare_lists;
  };
  std::shared_ptr<Flights> flights_ = std::make_shared<Flights>();
};

class CoinAnimation : public CoinFlightBase {
 public:
  static CoinAnimation* Instance;
  static void Play(int type, glm::vec3 source, glm::vec3 target, int count, bool Isrotate);
  void start() override;
  void on_destroy() override;

 protected:
  void play_through_instance(int type, glm::vec3 source, glm::vec3 target, int count,
                             bool Isrotate) override {
    Play(type, source, target, count, Isrotate);
  }
};

/// A second, independent copy of CoinAnimation with its own singleton.
class Coin_Animation : public CoinFlightBase {
 public:
  static Coin_Animation* Instance;
  static void Play(int type, glm::vec3 source, glm::vec3 target, int count, bool Isrotate);
  void start() override;
  void on_destroy() override;

 protected:
  void play_through_instance(int type, glm::vec3 source, glm::vec3 target, int count,
                             bool Isrotate) override {
    Play(type, source, target, count, Isrotate);
  }
};

}  // namespace KestrelQuiverfall

namespace engine {
/// [[t, v], ...] keys of a pace curve.
template <>
struct FieldTraits<KestrelQuiverfall::PaceCurve> {
  static bool parse(const nlohmann::json& v, KestrelQuiverfall::PaceCurve& out, FieldContext& ctx,
                    std::string& error) {
    if (!FieldTraits<std::vector<glm::vec2>>::parse(v, out.keys, ctx, error)) return false;
    for (size_t i = 1; i < out.keys.size(); ++i)
      if (out.keys[i].x < out.keys[i - 1].x)
        return error = "curve keys must be in time order", false;
    return true;
  }
};
}  // namespace engine
