// Makes the shop's pictures with the game's own renderer and lights, on a transparent background:
// one per arrow skin of the skin table (content/Quiverfall/Image/Arrow/<index>.png, the model named
// like the skin) and one per enemy squad figure (content/Quiverfall/Image/Enemy/<index>.png).
// Needs a display (Xvfb will do):
//
//   xvfb-run -a build/make_skin_pictures [--content DIR] [--size PIXELS]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/render/gl/gl_renderer.h"
#include "platform/render/renderer.h"
#include "platform/sdl/sdl_window.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The squad figures of the enemy tab, in the order of its cards.
const std::vector<std::string> kEnemies = {"EnemySoldier", "EnemySergeant", "EnemyLieutenants"};

// Arrows lie along z: seen from the side, tipped towards the viewer, the shaft runs corner to
// corner and head, shaft and fletching all show. Figures stand: seen from the front, a little
// above.
const glm::vec3 kArrowTurn{35.0f, 90.0f, 35.0f};
const glm::vec3 kFigureTurn{12.0f, 200.0f, 0.0f};

bool skin_names(const fs::path& table, std::vector<std::string>& names) {
  std::ifstream in(table);
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.contains("skins") || !j["skins"].is_array()) return false;
  for (const auto& skin : j["skins"]) {
    if (!skin.is_object() || !skin.contains("name") || !skin["name"].is_string()) return false;
    names.push_back(skin["name"].get<std::string>());
  }
  return true;
}

bool make(Renderer& r, const std::string& model, const glm::vec3& turn, int size,
          const fs::path& out) {
  fs::create_directories(out.parent_path());
  const TextureId picture = r.render_picture(r.mesh(model), {size, size}, turn);
  if (picture == 0 || !r.save_picture(picture, out.string())) return false;
  std::printf("make_skin_pictures: %s -> %s\n", model.c_str(), out.string().c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string content = "content";
  int size = 256;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--content" && i + 1 < argc) {
      content = argv[++i];
    } else if (a == "--size" && i + 1 < argc) {
      size = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: make_skin_pictures [--content DIR] [--size PIXELS]\n");
      return 2;
    }
  }
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "make_skin_pictures: --size must be 16 to 1024\n");
    return 2;
  }
  std::vector<std::string> skins;
  const fs::path table = fs::path(content) / "data" / "skins.json";
  if (!skin_names(table, skins)) {
    std::fprintf(stderr, "make_skin_pictures: cannot read the skin names of %s\n",
                 table.string().c_str());
    return 1;
  }
  SdlWindow window;
  WindowOptions wo;
  wo.title = "Quiverfall skin pictures";
  wo.width = 64;
  wo.height = 64;
  wo.resizable = false;
  wo.vsync = false;
  if (!window.open(wo)) return 1;
  GlRendererOptions ro;
  ro.content_root = content;
  std::unique_ptr<Renderer> renderer = create_gl_renderer(ro);
  if (!renderer) return 1;

  const fs::path images = fs::path(content) / "Quiverfall" / "Image";
  for (std::size_t i = 0; i < skins.size(); ++i)
    if (!make(*renderer, skins[i], kArrowTurn, size,
              images / "Arrow" / (std::to_string(i) + ".png")))
      return 1;
  for (std::size_t i = 0; i < kEnemies.size(); ++i)
    if (!make(*renderer, kEnemies[i], kFigureTurn, size,
              images / "Enemy" / (std::to_string(i) + ".png")))
      return 1;
  return 0;
}
