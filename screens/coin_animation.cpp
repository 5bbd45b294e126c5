/*
 * Flies bursts of coins between two points as coroutines and reuses the coins and their lists
 * between flights. A request given as transforms becomes two world points, goes through the
 * subclass's static Play to that class's singleton, and starts a sequence there. The sequence
 * launches waves through spawn, moves its coins once a frame and hands arrivals to put_away, whose
 * sleeping coins spawn takes before building new ones. Flights may overlap, sharing spare_ and the
 * Flights record. Play does nothing before start has set the singleton or after on_destroy has
 * cleared it.
 */
#include "screens/coin_animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui_rect_transform.h"

namespace KestrelQuiverfall {

CoinAnimation* CoinAnimation::Instance = nullptr;
Coin_Animation* Coin_Animation::Instance = nullptr;

namespace {
constexpr int kMinWaves = 1;
constexpr int kMaxWaves = 20;
// Where the curve sags to zero or below, coins still creep on at this fraction of the pace.
constexpr float kMinPace = 0.1f;
// Room for the landed coins of a type, and for the coins in the air of one flight: the largest
// burst is 120 (20 waves).
constexpr size_t kSpareCoins = 128;
// Flights in the air at once before their lists' room is kept no more: a squad's burst lasts
// about a second, and squads fall a few a second at most.
constexpr size_t kKeptFlights = 32;
}  // namespace

// Room for the full number up front: ~Running adds a list only below kKeptFlights, so its
// push_back never reallocates this vector inside a destructor.
CoinFlightBase::Flights::Flights() { spare_lists.reserve(kKeptFlights); }

float PaceCurve::evaluate(float t) const {
  if (keys.empty()) return 1.0f;
  if (t <= keys.front().x) return keys.front().y;
  if (t >= keys.back().x) return keys.back().y;
  for (size_t i = 1; i < keys.size(); ++i) {
    const glm::vec2 a = keys[i - 1];
    const glm::vec2 b = keys[i];
    // Two keys at the same time make a step, and the earlier one holds at that instant: with (0.5,
    // 1) and (0.5, 3), t = 0.5 gives 1 and values just after it start from 3.
    if (t <= b.x) return b.x <= a.x ? b.y : a.y + (b.y - a.y) * ((t - a.x) / (b.x - a.x));
  }
  // Only a NaN t gets here, since it fails every comparison above.
  return keys.back().y;
}

void CoinFlightBase::getPlay(int obj, int index, engine::Transform* textpos1,
                             engine::Transform* textpos, bool Isrotate, glm::vec3 pos) {
  if (!textpos1 || (!Isrotate && !textpos)) {
    engine::log_warning("screens: a coin flight needs a source and a target");
    return;
  }
  const glm::vec3 source = world_at(*textpos1);
  const glm::vec3 target = Isrotate ? pos : world_at(*textpos);
  play_through_instance(obj, source, target, index, Isrotate);
  if (Isrotate) mMoveSpeed = 60.0f;
}

glm::vec3 CoinFlightBase::world_at_canvas(glm::vec2 canvas_point) const {
  const auto* rect = get_component<engine::UiRectTransform>();
  if (!rect) return glm::vec3(canvas_point, 0.0f);
  return glm::vec3(transform().local_to_world() *
                   glm::vec4(rect->child_offset_at(canvas_point), 0.0f, 1.0f));
}

glm::vec3 CoinFlightBase::world_at(const engine::Transform& element) const {
  const auto* rect = element.game_object().get_component<engine::UiRectTransform>();
  // An element with no rect is taken by its own world position.
  return rect ? world_at_canvas(rect->canvas_box().center()) : element.position();
}

void CoinFlightBase::GetPlay(int obj, int index, bool Isrotate, glm::vec3 pos) {
  getPlay(obj, index, Textpos1.get(), Textpos.get(), Isrotate, pos);
}

float CoinFlightBase::BeginAnimation(int type, glm::vec3 source, glm::vec3 target, int count,
                                     bool Isrotate) {
  // A pace, not a duration: progress from 0 to 1 grows by this much a second, times the curve. 20
  // units at speed 10 give 2, so at curve value 1 a coin crosses in half a second; 40 units give 4
  // and take a quarter. A speed of zero or less gives 0, which OnAnimation treats as no pace.
  const float flyTime = mMoveSpeed > 0.0f ? glm::distance(source, target) / mMoveSpeed : 0.0f;
  count = std::clamp(count, kMinWaves, kMaxWaves);
  start_sequence(OnAnimation(flyTime, type, source, target, count, Isrotate));
  return flyTime;
}

engine::GameObject* CoinFlightBase::spawn(int type, glm::vec3 source, bool Isrotate) {
  if (type < 0 || type >= static_cast<int>(mCoinPrefab.size())) {
    engine::log_warning("screens: no coin template of type " + std::to_string(type));
    return nullptr;
  }
  engine::GameObject* coin = nullptr;
  if (static_cast<size_t>(type) < spare_.size()) {
    auto& spare = spare_[static_cast<size_t>(type)];
    // A coin destroyed while asleep leaves a null reference here; such entries are dropped until a
    // live coin turns up or the list runs out.
    while (!coin && !spare.empty()) {
      coin = spare.back().get();
      spare.pop_back();
    }
  }
  if (!coin) {
    std::string error;
    coin =
        engine().templates().instantiate(mCoinPrefab[static_cast<size_t>(type)], nullptr, &error);
    if (!coin) {
      engine::log_error("screens: coin template: " + error);
      return nullptr;
    }
  }
  if (!Isrotate) {
    coin->transform().set_position(source);
    coin->transform().set_rotation(engine().random().rotation());
  }
  go = coin;
  coin->set_active(true);
  coin->transform().set_parent(&transform(), true);
  // Set after the change of parent, so a scale left by the template or the reparenting does not
  // stay.
  coin->transform().set_local_scale(glm::vec3(1.0f));
  return coin;
}

void CoinFlightBase::put_away(engine::GameObject& coin, int type) {
  coin.set_active(false);
  // The lists are made on the first landing, not at construction, because mCoinPrefab gives their
  // number; until then spawn finds spare_ empty and instantiates.
  if (spare_.size() < mCoinPrefab.size()) {
    spare_.resize(mCoinPrefab.size());
    for (auto& spare : spare_) spare.reserve(kSpareCoins);
  }
  if (static_cast<size_t>(type) < spare_.size())
    spare_[static_cast<size_t>(type)].push_back(&coin);
  else
    world().destroy(coin);
}

engine::Sequence CoinFlightBase::OnAnimation(float flyTime, int type, glm::vec3 source,
                                             glm::vec3 target, int count, bool Isrotate) {
  // Counted as running, with a list of coins from an ended flight, until the frame ends.
  struct Running {
    // Shared ownership keeps the record alive for the destructor below even if the component goes
    // first.
    std::shared_ptr<Flights> flights;
    std::vector<Coin> coins;
    explicit Running(std::shared_ptr<Flights> shared) : flights(std::move(shared)) {
      ++flights->running;
      if (!flights->spare_lists.empty()) {
        coins = std::move(flights->spare_lists.back());
        flights->spare_lists.pop_back();
      }
      coins.reserve(kSpareCoins);
    }
    // Runs when the loop ends and also when the sequence is destroyed midway, so the count cannot
    // stay raised. clear() empties the list but keeps its capacity for the next flight.
    ~Running() {
      --flights->running;
      coins.clear();
      if (flights->spare_lists.size() < kKeptFlights)
        flights->spare_lists.push_back(std::move(coins));
    }
    // A copy would lower the running count a second time.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  } running{flights_};
  engine::Engine& eng = engine();
  std::vector<Coin>& coins = running.coins;
  float wave_timer = 0.0f;
  float waves = 0.0f;
  // A flight whose ends coincide has no pace; its coins land at once instead of hanging forever.
  const bool no_pace = !(flyTime > 0.0f) || !std::isfinite(flyTime);
  while (true) {
    const float dt = static_cast<float>(eng.time().delta);
    if (waves < static_cast<float>(count) && wave_timer <= 0.0f) {
      const int half = count / 2;
      // Wave number waves launches n + 1 coins. A count of 3 has half = 1 and sends 1, 2, 1; a
      // count of 20 sends 1 to 10, then 11 down to 2, which makes 120.
      const int n =
          static_cast<int>(waves < static_cast<float>(half) ? waves : 2.0f * half - waves);
      for (int i = 0; i <= n; ++i) {
        Coin c;
        // With Isrotate the spin stays zero, and spawn leaves the coin's rotation alone.
        if (!Isrotate) {
          engine::Random& r = eng.random();
          c.mRotateSpeed =
              glm::vec3(r.value() * 360.0f, r.value() * 360.0f, r.value() * 360.0f) * mRotateSpeed;
        }
        // A failed spawn skips the coin but the wave still counts, so a flight with a bad type
        // comes to an end.
        engine::GameObject* object = spawn(type, source, Isrotate);
        if (!object) continue;
        c.mTransform = &object->transform();
        engine::Random& r = eng.random();
        c.startIn = source + glm::vec3(r.range(-startRangeOffect, startRangeOffect),
                                       r.range(-startRangeOffect, startRangeOffect),
                                       r.range(-startRangeOffect, startRangeOffect));
        c.targetIn = target;
        c.type = type;
        coins.push_back(c);
      }
      wave_timer = mRate;
      waves += 1.0f;
    } else {
      wave_timer -= dt;
    }
    // Backwards, so that erasing a landed coin does not make the loop skip the one after it.
    for (size_t i = coins.size(); i-- > 0;) {
      Coin& c = coins[i];
      engine::Transform* t = c.mTransform.get();
      if (t) {
        // Placed before progress advances: a new coin is first put at its scattered start, and one
        // that reaches 1 below is put to sleep in the same pass.
        t->set_position(c.startIn +
                        (c.targetIn - c.startIn) * std::clamp(c.mMoveProgress, 0.0f, 1.0f));
        t->set_local_rotation(t->local_rotation() *
                              engine::quat_from_euler_degrees(c.mRotateSpeed * dt));
      }
      c.mMoveProgress +=
          no_pace ? 1.0f
                  : std::max(mMoveSpeedCurve.evaluate(c.mMoveProgress), kMinPace) * flyTime * dt;
      if (c.mMoveProgress >= 1.0f || !t) {
        if (t) put_away(t->game_object(), c.type);
        coins.erase(coins.begin() + static_cast<long>(i));
      }
    }
    if (waves >= static_cast<float>(count) && coins.empty()) break;
    // One step a frame: wait for the frame counter to move on.
    const long long stepped = eng.time().frame;
    co_await engine::until([&eng, stepped] { return eng.time().frame != stepped; });
  }
}

void CoinAnimation::Play(int type, glm::vec3 source, glm::vec3 target, int count, bool Isrotate) {
  if (Instance) Instance->BeginAnimation(type, source, target, count, Isrotate);
}

void CoinAnimation::start() {
  // The first to start keeps the role; a later one does not replace it while it is set.
  if (!Instance) Instance = this;
}

void CoinAnimation::on_destroy() {
  // A destroyed singleton would leave later flights pointing at freed memory.
  if (Instance == this) Instance = nullptr;
}

void Coin_Animation::Play(int type, glm::vec3 source, glm::vec3 target, int count, bool Isrotate) {
  if (Instance) Instance->BeginAnimation(type, source, target, count, Isrotate);
}

void Coin_Animation::start() {
  if (!Instance) Instance = this;
}

void Coin_Animation::on_destroy() {
  // The check keeps a second instance's removal from clearing the singleton that is still in use.
  if (Instance == this) Instance = nullptr;
}

}  // namespace KestrelQuiverfall
