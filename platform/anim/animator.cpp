/*
 * Loads animation controllers from JSON and plays their states on a tree of transforms.
 * load_controller() checks and parses a file, shared_controller() caches the result per engine,
 * and awake() takes it and starts the default state. play() sets the state, poses it at time 0 and
 * fires its opening events; update() then advances the time, poses the tracks through apply() and
 * fires the events passed. Event handlers may call play() in the middle of an update, so update()
 * compares plays_ and time_ after each handler before it goes on.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/ui_frame.h"

namespace engine {

// Returns a pointer into `states`, valid as long as that vector is unchanged; null when no name
// matches exactly.
const AnimationState* AnimatorController::find(std::string_view name) const {
  for (const auto& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

std::shared_ptr<const AnimatorController> load_controller(Engine& engine,
                                                          const std::string& resource,
                                                          std::string* error) {
  std::string e;
  const nlohmann::json* data = engine.templates().load(resource, &e);
  auto fail = [&](const std::string& what) -> std::shared_ptr<const AnimatorController> {
    if (error) *error = "anim: " + engine.templates().file_of(resource) + ": " + what;
    return nullptr;
  };
  if (!data) {
    // The loader's own words, under this subsystem's name.
    const std::string loader = "templates: ";
    // Swaps one prefix for the other: "templates: no such file" becomes "anim: no such file".
    if (error) *error = "anim: " + (e.rfind(loader, 0) == 0 ? e.substr(loader.size()) : e);
    return nullptr;
  }
  if (!data->is_object() || !data->contains("states") || !(*data)["states"].is_object())
    return fail("needs a \"states\" object");
  // Every value is checked before it is read: the file is outside input and must not throw.
  auto wrong = [](const nlohmann::json& o, const char* key,
                  bool (nlohmann::json::*is)() const noexcept) {
    auto it = o.find(key);
    return it != o.end() && !((*it).*is)();
  };
  using J = nlohmann::json;
  if (wrong(*data, "default", &J::is_string)) return fail("\"default\" must be a state name");
  auto controller = std::make_shared<AnimatorController>();
  controller->default_state = data->value("default", std::string());
  for (auto it = (*data)["states"].begin(); it != (*data)["states"].end(); ++it) {
    const auto& s = it.value();
    const std::string where = "state '" + it.key() + "': ";
    if (!s.is_object()) return fail(where + "must be an object");
    if (wrong(s, "length", &J::is_number))
      return fail(where + "\"length\" must be a number of seconds");
    if (wrong(s, "loop", &J::is_boolean)) return fail(where + "\"loop\" must be true or false");
    if (wrong(s, "tracks", &J::is_array) || wrong(s, "events", &J::is_array))
      return fail(where + "\"tracks\" and \"events\" must be arrays");
    AnimationState state;
    state.name = it.key();
    state.length = s.value("length", 0.0f);
    state.loop = s.value("loop", false);
    for (const auto& t : s.value("tracks", nlohmann::json::array())) {
      if (!t.is_object() || wrong(t, "path", &J::is_string) ||
          wrong(t, "property", &J::is_string) || wrong(t, "keys", &J::is_array))
        return fail(where + "a track is { \"path\": text, \"property\": text, \"keys\": [...] }");
      AnimationTrack track;
      track.path = t.value("path", std::string("."));
      const std::string prop = t.value("property", std::string());
      if (prop == "position")
        track.property = AnimationTrack::Property::Position;
      else if (prop == "rotation")
        track.property = AnimationTrack::Property::Rotation;
      else if (prop == "scale")
        track.property = AnimationTrack::Property::Scale;
      else if (prop == "active")
        track.property = AnimationTrack::Property::Active;
      else if (prop == "parent_position")
        track.property = AnimationTrack::Property::ParentPosition;
      else
        return fail(where + "unknown property '" + prop + "'");
      for (const auto& k : t.value("keys", nlohmann::json::array())) {
        // Both key forms end as a vec3: [0.5, 1, 2, 3] gives (1, 2, 3), and [0.5, 2] gives (2, 2,
        // 2), which suits "active" and an even scale.
        bool numbers = k.is_array() && (k.size() == 4 || k.size() == 2);
        for (size_t i = 0; numbers && i < k.size(); ++i) numbers = k[i].is_number();
        if (!numbers) return fail(where + "a key is [time, x, y, z] or [time, value]");
        glm::vec3 v(k[1].get<float>());
        if (k.size() == 4) v = {k[1].get<float>(), k[2].get<float>(), k[3].get<float>()};
        track.keys.emplace_back(k[0].get<float>(), v);
      }
      // apply() walks neighbouring keys and relies on rising times, so the file may list them in
      // any order. Events are not sorted and fire in file order.
      std::sort(track.keys.begin(), track.keys.end(),
                [](auto& a, auto& b) { return a.first < b.first; });
      state.tracks.push_back(std::move(track));
    }
    for (const auto& ev : s.value("events", nlohmann::json::array())) {
      if (!ev.is_object() || !ev.contains("handler") || !ev["handler"].is_string() ||
          wrong(ev, "time", &J::is_number))
        return fail(where + "an event is { \"time\": seconds, \"handler\": name }");
      state.events.push_back({ev.value("time", 0.0f), ev["handler"].get<std::string>()});
    }
    controller->states.push_back(std::move(state));
  }
  return controller;
}

namespace {
// Lives in the engine as a service, so each engine has its own cache. Animators hold a shared_ptr,
// so replacing an entry leaves the controllers they already use alive.
struct ControllerCache : Engine::ServiceBase {
  struct Entry {
    std::uint64_t generation = 0;  // of the template library when parsed
    std::shared_ptr<const AnimatorController> controller;
  };
  std::unordered_map<std::string, Entry> by_resource;
};
}  // namespace

std::shared_ptr<const AnimatorController> shared_controller(Engine& engine,
                                                            const std::string& resource,
                                                            std::string* error) {
  auto* cache = engine.service<ControllerCache>();
  if (!cache) cache = &engine.add_service(std::make_unique<ControllerCache>());
  const std::uint64_t generation = engine.templates().generation(resource);
  // An entry counts only while the template's generation is the one it was parsed from; after a
  // change the file is parsed again and the entry overwritten.
  if (auto it = cache->by_resource.find(resource);
      it != cache->by_resource.end() && it->second.generation == generation)
    return it->second.controller;
  auto controller = load_controller(engine, resource, error);
  // A failed load is not stored, so the next call tries again and reports its error again.
  if (controller) cache->by_resource[resource] = {generation, controller};
  return controller;
}

// An animator without a controller is valid. A successful check also leaves the parsed controller
// in the cache for awake().
std::string Animator::check_layout() const {
  if (controller.empty()) return {};
  std::string error;
  if (!shared_controller(engine(), controller, &error)) return error;
  return {};
}

void Animator::awake() {
  if (controller.empty()) return;
  std::string error;
  // Set once: the names in the history point into it.
  if (!controller_) controller_ = shared_controller(engine(), controller, &error);
  if (!controller_) log_error(error);
  // A state played before awake() is kept: the default does not replace it, and update() finds it
  // by name now that the controller is there.
  if (controller_ && !state_ && !controller_->default_state.empty())
    play(controller_->default_state);
}

const std::string& Animator::current_state() const {
  // Gives the returned reference something to point at before the first play().
  static const std::string none;
  return state_ ? *state_ : none;
}

std::vector<std::string> Animator::history() const {
  std::vector<std::string> names;
  names.reserve(history_count_);
  // Reads the ring from its oldest slot: with history_first_ at 3 and 256 names kept, the last one
  // comes from (3 + 255) % 256 = 2.
  for (std::size_t i = 0; i < history_count_; ++i)
    names.push_back(*history_[(history_first_ + i) % kHistoryKept]);
  return names;
}

const std::string* Animator::name_of(std::string_view state) {
  if (controller_)
    if (const AnimationState* s = controller_->find(state)) return &s->name;
  for (const auto& name : unknown_states_)
    if (*name == state) return name.get();
  // Each name has its own allocation, so the pointers in state_ and history_ stay valid when the
  // vector grows. A name is added once, however often it is played.
  return unknown_states_.emplace_back(std::make_unique<std::string>(state)).get();
}

void Animator::play(std::string_view state) {
  state_ = name_of(state);
  time_ = 0.0f;
  // Counted even when the same state restarts, which update() could not tell from the name alone.
  ++plays_;
  // history_first_ stays 0 until the ring is full. The 257th play then overwrites slot 0 and makes
  // slot 1 the oldest.
  if (history_count_ < kHistoryKept) {
    history_[(history_first_ + history_count_++) % kHistoryKept] = state_;
  } else {
    history_[history_first_] = state_;  // over the oldest
    history_first_ = (history_first_ + 1) % kHistoryKept;
  }
  if (!controller_) return;
  if (const AnimationState* s = controller_->find(*state_)) {
    apply(*s, 0.0f);
    // Events at time 0 fire when the state starts.
    for (const auto& ev : s->events)
      if (ev.time <= 0.0f) engine().registry().invoke_handler(game_object(), ev.handler);
  }
}

// True also without a controller or for an unknown state, so code waiting for the end does not
// wait forever. A looping state never finishes.
bool Animator::finished() const {
  if (!controller_) return true;
  const AnimationState* s = controller_->find(current_state());
  return !s || (!s->loop && time_ >= s->length);
}

void Animator::update() {
  if (!controller_ || !state_ || state_->empty()) return;
  const AnimationState* s = controller_->find(*state_);
  if (!s) return;
  const std::uint64_t playing = plays_;
  const float before = time_;
  float after = before + static_cast<float>(engine().time().delta) * speed;
  // A one-shot that has reached its end keeps its last pose and fires nothing more.
  if (!s->loop && before >= s->length) return;
  // Stops exactly on the end: with length 0.6, a step from 0.55 to 0.65 becomes 0.6, so an event
  // at 0.6 is still within reach and finished() turns true.
  if (!s->loop) after = std::min(after, s->length);
  apply(*s, s->loop && s->length > 0 ? std::fmod(after, s->length) : after);
  // Set before any handler runs, so handlers see the new pose and time. For a loop it may lie past
  // the length until the wrap at the end.
  time_ = after;
  // Fires the events in (from, to], or [from, to] when a round starts at `from`; false when a
  // handler started another state (or this one again) and the rest is not ours to fire.
  auto fire = [&](float from, float to, bool round_starts) {
    for (const auto& ev : s->events) {
      // The start is left out because the previous frame, or play() for time 0, already fired
      // events there; a new round includes it, or events at 0 would be lost on every wrap.
      if ((ev.time > from || (round_starts && ev.time >= from)) && ev.time <= to) {
        engine().registry().invoke_handler(game_object(), ev.handler);
        if (plays_ != playing || time_ != after) return false;
      }
    }
    return true;
  };
  if (!s->loop || s->length <= 0) {
    fire(before, after, false);
    return;
  }
  if (!fire(before, std::min(after, s->length), false)) return;
  // A loop that wrapped in this frame starts a new round (or several, for a long frame): the
  // events early in the round are due as well.
  for (float rest = after - s->length; rest >= 0.0f; rest -= s->length)
    if (!fire(0.0f, std::min(rest, s->length), true)) return;
  if (after >= s->length) time_ = std::fmod(after, s->length);
}

// Poses each track at time t; before its first key a track holds the first value, after its last
// key the last one. A track without keys or whose object is not found is skipped, and the others
// still apply.
void Animator::apply(const AnimationState& state, float t) {
  for (const auto& track : state.tracks) {
    if (track.keys.empty()) continue;
    Transform* target = transform().find(track.path);
    if (!target) continue;
    glm::vec3 v = track.keys.front().second;
    for (size_t i = 1; i < track.keys.size(); ++i) {
      const auto& [t1, v1] = track.keys[i];
      const auto& [t0, v0] = track.keys[i - 1];
      if (t <= t0) break;
      // Keys of 0 at 0 s and 90 at 0.6 s give 45 at 0.3 s. Two keys at the same time make a jump
      // to the later one, and the t1 <= t0 test keeps that from dividing by zero.
      v = t >= t1 || t1 <= t0 ? v1 : v0 + (v1 - v0) * ((t - t0) / (t1 - t0));
    }
    switch (track.property) {
      case AnimationTrack::Property::Position:
        target->set_local_position(v);
        break;
      case AnimationTrack::Property::Rotation:
        target->set_local_euler_angles(v);
        break;
      case AnimationTrack::Property::Scale:
        target->set_local_scale(v);
        break;
      case AnimationTrack::Property::Active:
        // Values between keys are blended too, so going from 0 to 1 over one second switches the
        // object on just after the half second.
        target->game_object().set_active(v.x > 0.5f);
        break;
      case AnimationTrack::Property::ParentPosition: {
        // The parent's size of the last layout; outside a canvas the keys are plain units.
        glm::vec2 span(1.0f);
        UiFrame frame;
        if (Transform* parent = target->parent();
            parent && ui_frame_of(parent->game_object(), frame, nullptr))
          span = frame.size;
        // An x of 1 under a parent 1080 wide gives 1080; z is not scaled.
        target->set_local_position({v.x * span.x, v.y * span.y, v.z});
        break;
      }
    }
  }
}

}  // namespace engine
