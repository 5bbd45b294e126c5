#pragma once
// The autoplayer: plays through the same input path as a finger. It starts runs, steers the
// swarm into the better gate of each pair (judged by what the gate would do to the count), and
// goes on to the next run.
#include <memory>

namespace engine {
class Engine;
class ScriptedPointer;
}  // namespace engine

namespace KestrelQuiverfall {

struct Options;
class RunReporter;

class Autoplayer {
 public:
  Autoplayer(engine::Engine& engine, engine::ScriptedPointer& pointer, const Options& options);
  ~Autoplayer();
  /// Before each frame: presses, drags and releases the pointer.
  void drive(const RunReporter& reporter);
  /// True once the runs asked for are played and their result screens closed.
  bool finished() const;
  /// 1 when it gave up because the game made no progress, else 0.
  int exit_code() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// What a gate would leave of `count` arrows (the count-change rules of the swarm), saturating.
long long gate_result(int type, int magnification, long long count);

}  // namespace KestrelQuiverfall
