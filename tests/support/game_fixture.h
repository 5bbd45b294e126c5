#pragma once
// A whole engine with the game's components and in-process backends, stepped in fixed frames.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/game_registry.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/input/pointer_input.h"
#include "platform/prefs/preference_store.h"

namespace qf_test {

/// A window's size in pixels, for the tests that try several phone shapes.
struct Shape {
  int width;
  int height;
};

struct GameFixture {
  explicit GameFixture(std::uint64_t seed = 7, int width = 1080, int height = 1920,
                       bool worker_threads = false)
      : pointer(width, height) {
    engine::EngineConfig config;
    config.content_root = std::string(QF_SOURCE_DIR) + "/content";
    config.seed = seed;
    config.worker_threads = worker_threads;
    eng = std::make_unique<engine::Engine>(config);
    // The tests' rigs ("tests/level/run_rig", ...) are not part of the shipped content.
    eng->templates().mount("tests", std::string(QF_SOURCE_DIR) + "/tests/fixtures");
    KestrelQuiverfall::register_game_components(eng->registry());
    auto store = std::make_unique<engine::MemoryPreferenceStore>();
    prefs = store.get();
    eng->set_prefs(std::move(store));
    auto rec = std::make_unique<engine::RecordingAudio>();
    audio = rec.get();
    eng->set_audio(std::move(rec));
    eng->set_pointer(&pointer);
  }

  /// One frame of 1/60 s (input for the frame is taken first).
  void frame(double dt = 1.0 / 60.0) {
    pointer.begin_frame();
    eng->frame(dt);
  }
  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  /// Frames until `seconds` of game time have passed.
  void run_for(double seconds) { frames(static_cast<int>(seconds * 60.0 + 0.5)); }

  engine::Engine& engine() { return *eng; }

  /// Builds the objects of the test rig `tests/<rig>` (a template under tests/fixtures); false
  /// with `error` set when it cannot.
  bool build_rig(const std::string& rig, std::string& error) {
    const nlohmann::json* doc = eng->templates().load("tests/" + rig, &error);
    return doc && eng->templates().instantiate_entries((*doc)["objects"], rig, &error);
  }

  engine::ScriptedPointer pointer;
  std::unique_ptr<engine::Engine> eng;
  engine::MemoryPreferenceStore* prefs = nullptr;
  engine::RecordingAudio* audio = nullptr;
};

}  // namespace qf_test
