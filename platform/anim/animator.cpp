#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace engine {

const AnimationState* AnimatorController::find(const std::string& name) const {
  for (const auto& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

std::shared_ptr<const AnimatorController> load_controller(Engine& engine, const std::string& resource,
                                                          std::string* error) {
  std::string e;
  const nlohmann::json* data = engine.templates().load(resource, &e);
  const std::string file = engine.templates().file_of(resource);
  auto fail = [&](const std::string& what) -> std::shared_ptr<const AnimatorController> {
    if (error) *error = "anim: " + file + ": " + what;
    return nullptr;
  };
  if (!data) return fail(e);
  if (!data->is_object() || !data->contains("states") || !(*data)["states"].is_object())
    return fail("needs a \"states\" object");
  auto controller = std::make_shared<AnimatorController>();
  controller->default_state = data->value("default", std::string());
  for (auto it = (*data)["states"].begin(); it != (*data)["states"].end(); ++it) {
    const auto& s = it.value();
    if (!s.is_object()) return fail("state '" + it.key() + "' must be an object");
    AnimationState state;
    state.name = it.key();
    state.length = s.value("length", 0.0f);
    state.loop = s.value("loop", false);
    for (const auto& t : s.value("tracks", nlohmann::json::array())) {
      AnimationTrack track;
      track.path = t.value("path", std::string("."));
      const std::string prop = t.value("property", std::string());
      if (prop == "position") track.property = AnimationTrack::Property::Position;
      else if (prop == "rotation") track.property = AnimationTrack::Property::Rotation;
      else if (prop == "scale") track.property = AnimationTrack::Property::Scale;
      else if (prop == "active") track.property = AnimationTrack::Property::Active;
      else return fail("state '" + state.name + "': unknown property '" + prop + "'");
      for (const auto& k : t.value("keys", nlohmann::json::array())) {
        if (!k.is_array() || (k.size() != 4 && k.size() != 2) || !k[0].is_number())
          return fail("state '" + state.name + "': a key is [time, x, y, z] or [time, value]");
        glm::vec3 v(k[1].get<float>());
        if (k.size() == 4) v = {k[1].get<float>(), k[2].get<float>(), k[3].get<float>()};
        track.keys.emplace_back(k[0].get<float>(), v);
      }
      std::sort(track.keys.begin(), track.keys.end(), [](auto& a, auto& b) { return a.first < b.first; });
      state.tracks.push_back(std::move(track));
    }
    for (const auto& ev : s.value("events", nlohmann::json::array())) {
      if (!ev.is_object() || !ev.contains("handler")) return fail("state '" + state.name + "': an event needs a handler");
      state.events.push_back({ev.value("time", 0.0f), ev["handler"].get<std::string>()});
    }
    controller->states.push_back(std::move(state));
  }
  return controller;
}

std::string Animator::check_layout() const {
  if (controller.empty()) return {};
  std::string error;
  if (!load_controller(engine(), controller, &error)) return error;
  return {};
}

void Animator::awake() {
  if (controller.empty()) return;
  std::string error;
  controller_ = load_controller(engine(), controller, &error);
  if (!controller_) log_error(error);
  if (controller_ && state_.empty() && !controller_->default_state.empty()) play(controller_->default_state);
}

void Animator::play(const std::string& state) {
  state_ = state;
  time_ = 0.0f;
  history_.push_back(state);
  if (!controller_) return;
  if (const AnimationState* s = controller_->find(state)) {
    apply(*s, 0.0f);
    // Events at time 0 fire when the state starts.
    for (const auto& ev : s->events)
      if (ev.time <= 0.0f) engine().registry().invoke_handler(game_object(), ev.handler);
  }
}

bool Animator::finished() const {
  if (!controller_) return true;
  const AnimationState* s = controller_->find(state_);
  return !s || (!s->loop && time_ >= s->length);
}

void Animator::update() {
  if (!controller_ || state_.empty()) return;
  const AnimationState* s = controller_->find(state_);
  if (!s) return;
  const std::string playing = state_;
  const float before = time_;
  float after = before + static_cast<float>(engine().time().delta) * speed;
  if (!s->loop && before >= s->length) return;
  if (!s->loop) after = std::min(after, s->length);
  apply(*s, s->loop && s->length > 0 ? std::fmod(after, s->length) : after);
  time_ = after;
  for (const auto& ev : s->events) {
    if (ev.time > before && ev.time <= after) {
      engine().registry().invoke_handler(game_object(), ev.handler);
      if (state_ != playing || time_ != after) return;  // a handler started another state
    }
  }
  if (s->loop && s->length > 0 && after >= s->length) time_ = std::fmod(after, s->length);
}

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
      v = t >= t1 || t1 <= t0 ? v1 : v0 + (v1 - v0) * ((t - t0) / (t1 - t0));
    }
    switch (track.property) {
      case AnimationTrack::Property::Position: target->set_local_position(v); break;
      case AnimationTrack::Property::Rotation: target->set_local_euler_angles(v); break;
      case AnimationTrack::Property::Scale: target->set_local_scale(v); break;
      case AnimationTrack::Property::Active: target->game_object().set_active(v.x > 0.5f); break;
    }
  }
}

}  // namespace engine
