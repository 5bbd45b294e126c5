#pragma once
// Object templates and scenes from JSON under content/. A resource path such as
// "Quiverfall/Prefabs/map/Map_3" names content/Quiverfall/Prefabs/map/Map_3.json.
//
// An object entry:
//   { "name": "Gate", "tag": "Portal", "active": true,
//     "transform": { "position": [x,y,z], "rotation": [x,y,z] (degrees), "scale": [x,y,z] },
//     "components": [ { "component": "TypeName", "field": value, ... } ],
//     "children": [ entries ],
//     "template": "resource/path",   // build that template here, then apply this entry on top
//     "patches": [ { "path": "Son/ban1", <any entry keys but template> } ] }
// A reference field names an object by its path from the template's root ("." is the root).
// Any error names the file and the object and the build is undone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/game_object.h"

namespace engine {

class Engine;
class TemplateLibrary;

/// A template built a few objects at a time, for a big one built while frames go on: what it has
/// made stays asleep and out of sight (no awake, no update, not drawn, no physics) until the step
/// that makes the last object wakes the whole tree at once, as a build in one go does; the objects
/// and their values are the same however the work is split. Dropped unfinished, it destroys what
/// it made (at the end of the frame).
class TemplateBuild {
 public:
  enum class State { Building, Done, Failed };
  static constexpr std::size_t kAll = static_cast<std::size_t>(-1);
  ~TemplateBuild();
  TemplateBuild(const TemplateBuild&) = delete;
  TemplateBuild& operator=(const TemplateBuild&) = delete;

  /// Builds on until `objects` more objects exist or the template is built (then references
  /// are resolved and the tree woken). A build whose objects or texts went away between steps
  /// fails; a failure is logged and leaves nothing behind.
  State step(std::size_t objects);
  State state() const;
  /// The (first) root once Done, else nullptr.
  GameObject* root() const;
  const std::vector<GameObject*>& roots() const;
  /// Why it failed, file and object named.
  const std::string& error() const;

 private:
  friend class TemplateLibrary;
  struct Work;
  explicit TemplateBuild(std::unique_ptr<Work> work);
  std::unique_ptr<Work> work_;
};

class TemplateLibrary {
 public:
  TemplateLibrary(Engine& engine, std::string content_root);

  const std::string& content_root() const { return content_root_; }
  /// content/<resource>.json, or <dir>/<rest>.json for a resource "<prefix>/<rest>" mounted below,
  /// or content/<folder>/<rest>.json for one kept in a compact form (Registry::add_template_form).
  std::string file_of(const std::string& resource) const;
  /// Resources "<prefix>/..." are read from `dir` instead of the content folder: the tests' rigs
  /// (tests/fixtures, mounted as "tests") live outside the content the game ships.
  void mount(std::string prefix, std::string dir);
  bool exists(const std::string& resource) const;
  /// Parsed file, cached; nullptr with `error` set when missing or not JSON.
  const nlohmann::json* load(const std::string& resource, std::string* error);

  /// Builds the template under `parent` (or at the root) with its own placement, then wakes
  /// it. nullptr with `error` (file and object named) when the template is broken.
  GameObject* instantiate(const std::string& resource, Transform* parent, std::string* error);
  /// The same a step at a time: nothing is built until its first step.
  std::unique_ptr<TemplateBuild> start_build(const std::string& resource, Transform* parent);
  /// The same from an entry already in memory; `file` names it in errors.
  GameObject* instantiate_entry(const nlohmann::json& entry, const std::string& file,
                                Transform* parent, std::string* error);
  /// Builds several roots as one (scene files: references may cross between them).
  bool instantiate_entries(const nlohmann::json& entries, const std::string& file,
                           std::string* error);
  void clear_cache() {
    cache_.clear();
    cleared_at_ = ++generation_;
  }
  /// Drops one template's parsed text: for a big template used once at a time (a level), so
  /// that playing many of them does not keep every one in memory.
  void unload(const std::string& resource) {
    if (auto it = cache_.find(resource); it != cache_.end()) cache_.erase(it);
    dropped_at_[resource] = ++generation_;
  }
  /// The parsed text if it is cached, without reading it.
  const nlohmann::json* cached(const std::string& resource) const {
    auto it = cache_.find(resource);
    return it == cache_.end() ? nullptr : &it->second;
  }
  /// Changes whenever the parsed text of `resource` may have been dropped (that one, or every
  /// one): what is built from a text and kept (animator controllers) is valid while it stays the
  /// same. A level's text dropped after its build leaves the squads' controllers valid.
  std::uint64_t generation(const std::string& resource) const {
    const auto it = dropped_at_.find(resource);
    return std::max(cleared_at_, it == dropped_at_.end() ? 0 : it->second);
  }

 private:
  std::unique_ptr<TemplateBuild> start_build(const std::vector<const nlohmann::json*>& entries,
                                             const std::string& file, Transform* parent);
  std::vector<GameObject*> build_roots(const std::vector<const nlohmann::json*>& entries,
                                       const std::string& file, Transform* parent,
                                       std::string* error);
  Engine& engine_;
  std::string content_root_;
  std::vector<std::pair<std::string, std::string>> mounts_;  // prefix + "/", folder
  std::uint64_t generation_ = 0;                             // counts the drops
  std::uint64_t cleared_at_ = 0;  // the count at the last drop of every text
  std::map<std::string, std::uint64_t, std::less<>> dropped_at_;  // and at each one's last drop
  std::map<std::string, nlohmann::json, std::less<>> cache_;
};

/// Scenes are files content/scenes/<name>.json: { "objects": [ entries ] }.
class SceneManager {
 public:
  SceneManager(Engine& engine) : engine_(engine) {}
  /// Replaces the scene at the end of this frame (objects marked to survive stay).
  void load(const std::string& name) { pending_ = name; }
  /// Replaces the scene now; false with `error` when the scene file is broken.
  bool load_now(const std::string& name, std::string* error);
  /// Called by the frame loop at the end of a frame.
  bool apply_pending(std::string* error);
  const std::string& active() const { return active_; }
  bool pending() const { return !pending_.empty(); }
  /// Reads the texts scene `name` is built from (its file and every template it names, nested
  /// ones too), one file a frame, so that loading it later only builds objects: a still screen
  /// calls it for the scene it leads to. A file that cannot be read is left to the load, which
  /// reports it. A new preload replaces one under way.
  void preload(const std::string& name);
  /// Called by the frame loop once a frame: reads the next file of the preload; false when none
  /// is left.
  bool preload_step();
  bool preloading() const { return !to_read_.empty(); }
  /// Why the last scene load failed, or "" when it went through: a session that drives itself
  /// (headless, autoplay) cannot go on without its scene and stops on it.
  const std::string& failed() const { return failed_; }

 private:
  Engine& engine_;
  std::string failed_;
  std::string active_;
  std::string pending_;
  std::vector<std::string> to_read_;  // resources, the next one last
  std::vector<std::string> seen_;     // resources of this preload, read or queued
};

}  // namespace engine
