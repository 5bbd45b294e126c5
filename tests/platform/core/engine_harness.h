#pragma once
// What the engine-layer tests share: an engine on the test content (tests/fixtures/engine), a
// probe component that writes its lifecycle into a journal, and a log recorder.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "support/log_capture.h"

namespace engine_test {

inline std::string test_content_root() {
  return std::string(QF_SOURCE_DIR) + "/tests/fixtures/engine";
}

inline std::unique_ptr<engine::Engine> make_engine(std::string content_root = test_content_root()) {
  engine::EngineConfig config;
  config.content_root = std::move(content_root);
  return std::make_unique<engine::Engine>(config);
}

/// Frames of a fixed length; 0.02 s gives exactly one fixed step per frame.
inline void frames(engine::Engine& e, int n, double dt = 0.02) {
  for (int i = 0; i < n; ++i) e.frame(dt);
}

/// Every lifecycle call of every Probe, as "<object>.<label>:<call>", in the order they ran.
struct Journal {
  Journal() = default;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal();
  std::vector<std::string> lines;
  void add(const std::string& line) { lines.push_back(line); }
  /// Lines that end with ":<call>", in order.
  std::vector<std::string> of(std::string_view call) const {
    std::vector<std::string> out;
    const std::string suffix = ":" + std::string(call);
    for (const auto& l : lines)
      if (l.size() >= suffix.size() &&
          l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(l);
    return out;
  }
  size_t count(const std::string& line) const {
    size_t n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
  }
  void clear() { lines.clear(); }
};

/// Records each lifecycle call into `journal` (set by the test, or per engine through templates).
class Probe : public engine::Component {
 public:
  static inline Journal* journal = nullptr;
  std::string label = "probe";
  bool record_frames = true;  // update / fixed_update / late_update lines

  void awake() override { note("awake"); }
  void on_enable() override { note("enable"); }
  void start() override { note("start"); }
  void update() override {
    if (record_frames) note("update");
  }
  void fixed_update() override {
    if (record_frames) note("fixed");
  }
  void late_update() override {
    if (record_frames) note("late");
  }
  void on_disable() override { note("disable"); }
  void on_destroy() override { note("destroy"); }
  void on_trigger_enter(engine::BoxCollider&) override { note("contact"); }

 private:
  void note(const char* call) {
    if (journal) journal->add(game_object().name() + "." + label + ":" + call);
  }
};

// Probes of a later test must not write into the journal of one that ended.
inline Journal::~Journal() {
  if (Probe::journal == this) Probe::journal = nullptr;
}

/// Registers Probe under "Probe" with its `label` field, and points it at `journal`.
inline void register_probe(engine::Engine& e, Journal& journal) {
  Probe::journal = &journal;
  e.registry()
      .add<Probe>("Probe")
      .field("label", &Probe::label)
      .field("record_frames", &Probe::record_frames);
}

using LogCapture = qf_test::LogCapture;

}  // namespace engine_test
