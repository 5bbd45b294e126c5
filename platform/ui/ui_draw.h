#pragma once
// Draws the active canvases through the renderer: bottom canvas first, and inside a canvas in
// hierarchy order, so that later elements cover earlier ones (the hit test's order reversed).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/renderer.h"

namespace engine {

class Engine;
struct UiPicture;
class Canvas;

class UiPainter {
 public:
  explicit UiPainter(Renderer& renderer) : renderer_(renderer) {}
  /// Call between the renderer's begin_frame and end_frame, after the 3D scene.
  void draw(Engine& engine, int screen_width, int screen_height);
  /// Rects and texts issued by the last draw (tests and tools read it).
  int last_rects() const { return rects_; }
  int last_texts() const { return texts_; }
  /// The texture of a run-time picture, uploaded on first use.
  TextureId picture(const UiPicture& picture);
  /// Loads the picture `resource` (a path from the content folder without ".png") now, as the
  /// first draw that names it would.
  void warm_picture(Engine& engine, std::string_view resource) { texture(engine, resource); }

 private:
  TextureId texture(Engine& engine, std::string_view resource);
  // Looked up by a view of the sprite name, so that a hit copies no string.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  Renderer& renderer_;
  std::unordered_map<std::string, TextureId, NameHash, std::equal_to<>> textures_;
  std::unordered_map<std::uint64_t, TextureId> pictures_;
  std::vector<Canvas*> canvases_;  // kept from frame to frame: no allocation once grown
  int rects_ = 0;
  int texts_ = 0;
};

}  // namespace engine
