/*
 * Collects model and picture names from the content folder, then loads them one by one. The two
 * sorted lists act as one queue, models first, with a single index running through both. start
 * must come before step, and calling it again begins afresh.
 */
#include "platform/ui/asset_warmer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui_draw.h"

namespace engine {

void AssetWarmer::start(const Engine& engine) {
  namespace fs = std::filesystem;
  models_.clear();
  pictures_.clear();
  next_ = 0;
  const fs::path root(engine.content_root());
  std::error_code ec;
  // A missing or unreadable folder ends the scan without an error, leaving what was found so far.
  for (fs::directory_iterator it(root / "models", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") models_.push_back(it->path().stem().string());
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".png") continue;
    // For example, icons/star.png under the root becomes "icons/star", with forward slashes on
    // every platform.
    fs::path resource = it->path().lexically_relative(root);
    resource.replace_extension();
    pictures_.push_back(resource.generic_string());
  }
  // The same order on every machine, so that runs stay comparable.
  std::sort(models_.begin(), models_.end());
  std::sort(pictures_.begin(), pictures_.end());
}

bool AssetWarmer::step(Engine& engine, Renderer& renderer, UiPainter& painter) {
  if (done()) return false;
  if (next_ < models_.size())
    renderer.mesh(models_[next_]);
  else
    painter.warm_picture(engine, pictures_[next_ - models_.size()]);
  ++next_;
  return !done();
}

}  // namespace engine
