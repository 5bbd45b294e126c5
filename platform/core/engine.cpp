/*
 * Drives the game one frame at a time and owns most of the systems that take part. Each frame
 * spends capped time first in fixed steps, then in one variable update, so physics and fixed
 * updates see a constant delta however uneven the frames are. Flushing destroyed objects and
 * applying a pending scene wait until rendering and the end-of-frame sequences are done.
 */
#include "platform/core/engine.h"

#include <algorithm>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/pool/pool.h"
#include "platform/prefs/preference_store.h"
#include "platform/tween/tween.h"

namespace engine {

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      sequences_(&time_.time, &time_.real_time, &time_.frame),
      templates_(*this, config_.content_root),
      scenes_(*this),
      tweens_(std::make_unique<TweenManager>()),
      physics_(std::make_unique<Physics>()),
      pools_(std::make_unique<PoolManager>(*this)) {
  world_ = std::make_unique<World>(*this);
  register_engine_components(registry_);
}

Engine::~Engine() {
  world_.reset();  // components may still call services while they go
}

void Engine::set_audio(std::unique_ptr<AudioBackend> audio) { audio_ = std::move(audio); }
void Engine::set_prefs(std::unique_ptr<PreferenceStore> prefs) { prefs_ = std::move(prefs); }

void Engine::frame(double real_dt, const std::function<void()>& render) {
  real_dt = std::max(0.0, real_dt);
  sequences_.set_in_frame(true);
  const double dt = std::min(real_dt, time_.max_delta);
  time_.real_delta = real_dt;
  time_.real_time += real_dt;

  for (auto& s : services_) s->poll();

  // Fixed steps catch up with the game clock.
  fixed_accumulator_ += dt;
  const double game_end = time_.time + dt;
  // Time short of a whole step stays in the accumulator for the next frame: with a step of 0.02
  // and a dt of 0.05, two steps run and 0.01 is kept. The 1e-9 keeps rounding from pushing a step
  // that is due into the next frame.
  while (fixed_accumulator_ >= time_.fixed_step - 1e-9) {
    fixed_accumulator_ -= time_.fixed_step;
    time_.fixed_time += time_.fixed_step;
    time_.delta = time_.fixed_step;
    time_.time = std::min(time_.fixed_time, game_end);
    world_->run_pending_starts();
    world_->run_fixed_update();
    sequences_.tick(SequencePhase::FixedStep);
    physics_->step();
  }
  // The loop may have left time and delta at fixed-step values, so the frame's own are set before
  // the variable update.
  time_.time = game_end;
  time_.delta = dt;

  world_->run_pending_starts();
  world_->run_update();
  sequences_.tick(SequencePhase::AfterUpdate);
  tweens_->update(dt, real_dt);
  world_->run_late_update();
  if (render) render();
  sequences_.tick(SequencePhase::EndOfFrame);
  world_->flush_destroyed();
  std::string error;
  if (scenes_.pending()) {
    if (!scenes_.apply_pending(&error)) log_error("core: scene load failed: " + error);
  } else {
    scenes_.preload_step();  // a still screen's frames read the next scene's texts
  }
  ++time_.frame;
  sequences_.set_in_frame(false);
}

}  // namespace engine
