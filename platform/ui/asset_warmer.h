#pragma once
// Loads what a scene will draw before it is drawn: every model of the content's models folder and
// every picture under the content folder, one a call. Called once a frame while a still screen
// stands (the start screen), it spreads the loading over frames nobody watches closely, so that
// the frame that first shows the game scene finds its meshes and pictures loaded already.
#include <cstddef>
#include <string>
#include <vector>

namespace engine {

class Engine;
class Renderer;
class UiPainter;

class AssetWarmer {
 public:
  /// Lists the files to load; nothing is loaded yet.
  void start(const Engine& engine);
  /// Loads the next model or picture; false once everything is loaded (or nothing was listed).
  bool step(Engine& engine, Renderer& renderer, UiPainter& painter);
  bool done() const { return next_ >= models_.size() + pictures_.size(); }
  std::size_t total() const { return models_.size() + pictures_.size(); }

 private:
  std::vector<std::string> models_;    // names under models/
  std::vector<std::string> pictures_;  // resources: paths from the content folder, no ".png"
  std::size_t next_ = 0;
};

}  // namespace engine
