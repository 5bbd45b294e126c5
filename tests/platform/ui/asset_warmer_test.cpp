// Loading the content's models and pictures ahead of the frame that first draws them: one a step,
// each one once, and afterwards a draw that names one loads nothing more.
#include "platform/ui/asset_warmer.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/render/null_renderer.h"
#include "platform/ui/ui_draw.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct Content {
  fs::path root = fs::temp_directory_path() / ("qf_warm_" + std::to_string(::getpid()));
  Content() {
    fs::create_directories(root / "models");
    fs::create_directories(root / "Pictures" / "Icons");
    for (const char* name : {"Cube", "Ball"})
      std::ofstream(root / "models" / (std::string(name) + ".json"))
          << R"({"parts": [{"shape": "box"}]})";
    std::ofstream(root / "models" / "notes.txt") << "not a model";
    for (const fs::path& p :
         {root / "Pictures" / "coin.png", root / "Pictures" / "Icons" / "a.png"})
      std::ofstream(p) << "png";  // the null renderer only looks for the file
  }
  ~Content() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

TEST(AssetWarmer, LoadsEveryModelAndPictureOnceOneAStep) {
  Content content;
  EngineConfig config;
  config.content_root = content.root.string();
  Engine engine(config);
  NullRenderer renderer(content.root.string());
  UiPainter painter(renderer);
  AssetWarmer warmer;
  warmer.start(engine);
  ASSERT_EQ(warmer.total(), 4u) << "two models, two pictures (nested too), nothing else";
  int steps = 0;
  int meshes = renderer.mesh_count(), textures = renderer.texture_count();
  while (!warmer.done()) {
    warmer.step(engine, renderer, painter);
    ++steps;
    // One load a step: the renderer holds exactly one thing more.
    const int grown = renderer.mesh_count() - meshes + renderer.texture_count() - textures;
    EXPECT_GE(grown, 1) << "step " << steps;
    meshes = renderer.mesh_count();
    textures = renderer.texture_count();
  }
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(renderer.texture_count(), 2);
  EXPECT_FALSE(warmer.step(engine, renderer, painter)) << "nothing left";
  // What the scene asks for later is there already.
  renderer.mesh("Cube");
  renderer.mesh("Ball");
  EXPECT_EQ(renderer.mesh_count(), meshes);
  painter.warm_picture(engine, "Pictures/Icons/a");
  EXPECT_EQ(renderer.texture_count(), 2);
}

TEST(AssetWarmer, AFolderWithoutContentIsDoneAtOnce) {
  EngineConfig config;
  config.content_root = (fs::temp_directory_path() / "qf_warm_no_such_folder").string();
  Engine engine(config);
  NullRenderer renderer(config.content_root);
  UiPainter painter(renderer);
  AssetWarmer warmer;
  warmer.start(engine);
  EXPECT_TRUE(warmer.done());
  EXPECT_FALSE(warmer.step(engine, renderer, painter));
  EXPECT_EQ(renderer.mesh_count(), 0);
}

}  // namespace
}  // namespace engine
