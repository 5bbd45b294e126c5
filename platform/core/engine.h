#pragma once
// The engine's context object: the scene graph, the clocks, the frame loop and every platform
// service. Nothing in the engine is global; tests build one with in-process backends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"
#include "platform/core/templates.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace engine {

class AudioBackend;
class PointerInput;
class PreferenceStore;
class Renderer;
class TweenManager;
class Physics;
class PoolManager;

struct EngineConfig {
  std::string content_root = "content";
  std::uint64_t seed = 1;
  /// Long work (music made from a score) may run on threads beside the frames. Off for a headless
  /// run, whose frames must follow from its input alone, and where there are no threads.
  bool worker_threads = false;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  World& world() { return *world_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  SequenceScheduler& sequences() { return sequences_; }
  Registry& registry() { return registry_; }
  TemplateLibrary& templates() { return templates_; }
  SceneManager& scenes() { return scenes_; }
  TweenManager& tweens() { return *tweens_; }
  Physics& physics() { return *physics_; }
  PoolManager& pools() { return *pools_; }
  Random& random() { return random_; }
  const std::string& content_root() const { return config_.content_root; }
  bool worker_threads() const { return config_.worker_threads; }
  std::string content_path(const std::string& relative) const {
    return config_.content_root + "/" + relative;
  }

  // Platform services; each may be absent (nullptr), and then its feature does nothing.
  AudioBackend* audio() const { return audio_.get(); }
  void set_audio(std::unique_ptr<AudioBackend> audio);
  PointerInput* pointer() const { return pointer_; }
  void set_pointer(PointerInput* pointer) { pointer_ = pointer; }
  PreferenceStore* prefs() const { return prefs_.get(); }
  void set_prefs(std::unique_ptr<PreferenceStore> prefs);
  Renderer* renderer() const { return renderer_; }
  void set_renderer(Renderer* renderer) { renderer_ = renderer; }
  /// Other services (ads, analytics, vibration, ...) by type, owned by the engine.
  template <class T>
  T* service() const {
    for (const auto& s : services_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }
  template <class T>
  T& add_service(std::unique_ptr<T> service) {
    T& ref = *service;
    services_.push_back(std::unique_ptr<ServiceBase>(std::move(service)));
    return ref;
  }
  struct ServiceBase {
    virtual ~ServiceBase() = default;
    /// Called once a frame on the main loop, before the components update.
    virtual void poll() {}
  };

  /// One frame: clocks, fixed steps (fixed_update, sequences, physics), starts, updates,
  /// sequences, tweens, late updates, `render`, end-of-frame sequences, destroys, scene load.
  /// `real_dt` in seconds; the game's own delta is capped at time().max_delta.
  void frame(double real_dt, const std::function<void()>& render = {});
  /// Tells every component the application was paused or resumed.
  void set_paused(bool paused) { world_->broadcast_application_pause(paused); }

 private:
  EngineConfig config_;
  Time time_;
  Random random_;
  Registry registry_;
  SequenceScheduler sequences_;
  TemplateLibrary templates_;
  SceneManager scenes_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<PoolManager> pools_;
  std::unique_ptr<AudioBackend> audio_;
  std::unique_ptr<PreferenceStore> prefs_;
  std::vector<std::unique_ptr<ServiceBase>> services_;
  PointerInput* pointer_ = nullptr;
  Renderer* renderer_ = nullptr;
  double fixed_accumulator_ = 0.0;
  std::unique_ptr<World> world_;  // last member: destroyed first, while the services still exist
};

/// Registers the engine's own components (colliders, audio sources, renderers, animators, ...).
void register_engine_components(Registry& registry);

}  // namespace engine
