#include "platform/core/templates.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/json_read.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/storage/late_content.h"

namespace engine {
namespace {

std::string object_path(const GameObject& o) {
  std::string path = o.name();
  for (const Transform* t = o.transform().parent(); t; t = t->parent())
    path = t->game_object().name() + "/" + path;
  return path;
}

/// The object an entry would make, for errors raised before it exists.
std::string entry_path(const Transform* parent, const nlohmann::json& entry) {
  std::string name = "GameObject";
  if (auto n = entry.find("name"); n != entry.end() && n->is_string()) name = n->get<std::string>();
  return parent ? object_path(parent->game_object()) + "/" + name : name;
}

/// Errors of the loader already start with the subsystem; said once is enough.
std::string without_prefix(const std::string& error) {
  const std::string prefix = "templates: ";
  return error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
}

/// One build: objects made so far, references to resolve once the tree exists.
class Build : public FieldContext {
 public:
  Build(TemplateLibrary& library, World& world) : library_(library), world_(world) {}

  struct Deferred {
    GameObject* resolution_root;
    GameObject* owner;
    std::string file;
    std::string path;
    std::function<bool(GameObject&, std::string&)> resolve;
    // The field that asked: setting it again replaces the value the earlier closures point into.
    const Component* component;
    std::string field;
  };

  void defer(std::string path,
             std::function<bool(GameObject&, std::string& error)> resolve) override {
    deferred_.push_back({current_root_, current_owner_, current_file_, std::move(path),
                         std::move(resolve), current_component_, current_field_});
  }
  const std::string& content_root() const override { return library_.content_root(); }

  /// Puts the building of `entry` (from `file`) under `parent` on the list of work; `root` is the
  /// object its references start from (null: the object it makes).
  void queue(const nlohmann::json& entry, const std::string& file, Transform* parent,
             GameObject* root, int depth, std::size_t deliver) {
    jobs_.push_back({Job::Make, &entry, &file, parent, root, nullptr, depth, 0, deliver});
  }
  bool has_work() const { return !jobs_.empty(); }

  /// Does the next piece of work: makes one object (or starts a nested template), applies one
  /// entry's values, or queues one child or patch. Children are built one at a time in the order
  /// they are listed and a template's own tree before the values set on top of it, so that any
  /// split of the work into steps makes the objects a build in one go makes, in the same order.
  bool work(std::string& error) {
    Job job = jobs_.back();
    jobs_.pop_back();
    switch (job.kind) {
      case Job::Make:
        return make(job, error);
      case Job::Dress:
        return dress(job, error);
      case Job::Children:
        return next_child(job, error);
      case Job::Patches:
        return next_patch(job, error);
    }
    return false;
  }

  std::vector<GameObject*> roots;  // the top entries' objects, in order
  static constexpr std::size_t kToRoots = static_cast<std::size_t>(-1);
  static constexpr std::size_t kNowhere = static_cast<std::size_t>(-2);

 private:
  // Work still to do, the next piece last. Pieces below the last one stay where they are until
  // it is done, so that a piece can point at one below it by index.
  struct Job {
    enum Kind { Make, Dress, Children, Patches } kind;
    const nlohmann::json* entry;
    const std::string* file;  // names the file `entry` is in (kept by the library or the build)
    Transform* parent;        // Make: where the object goes
    GameObject* root;         // where its references start; null: at the object made
    GameObject* object;       // Dress, Children, Patches: the object the entry is applied to
    int depth;
    std::size_t next;     // Children, Patches: the next index in the list
    std::size_t deliver;  // Make, Dress: the job below that gets the object made, or kToRoots
  };

  void hand_over(std::size_t deliver, GameObject& object) {
    if (deliver == kToRoots)
      roots.push_back(&object);
    else if (deliver != kNowhere)
      jobs_[deliver].object = &object;
  }

  bool make(const Job& job, std::string& error) {
    const nlohmann::json& entry = *job.entry;
    const std::string& file = *job.file;
    Transform* parent = job.parent;
    if (!entry.is_object())
      return fail_at(error, file,
                     parent ? "under '" + object_path(parent->game_object()) + "'" : "",
                     "an object entry must be a JSON object"),
             false;
    const std::string where = "object '" + entry_path(parent, entry) + "'";
    if (job.depth > 16)
      return fail_at(error, file, where, "templates nest too deep (a template includes itself?)"),
             false;
    static const std::set<std::string> keys = {"name",       "tag",      "active",   "transform",
                                               "components", "children", "template", "patches"};
    for (auto it = entry.begin(); it != entry.end(); ++it)
      if (!keys.count(it.key()))
        return fail_at(error, file, where, "unknown key '" + it.key() + "'"), false;
    if (auto n = entry.find("name"); n != entry.end() && !n->is_string())
      return fail_at(error, file, where, "'name' must be a text"), false;

    if (auto t = entry.find("template"); t != entry.end()) {
      if (!t->is_string())
        return fail_at(error, file, where, "'template' must be a resource path"), false;
      const std::string resource = t->get<std::string>();
      std::string load_error;
      const nlohmann::json* inner = library_.load(resource, &load_error);
      if (!inner) return fail_at(error, file, where, without_prefix(load_error)), false;
      reads(resource, inner);
      const std::string& inner_file = keep_file(library_.file_of(resource));
      // The template's own tree first; this entry's values go on top of the object it makes.
      const std::size_t dress = jobs_.size();
      jobs_.push_back(
          {Job::Dress, &entry, &file, nullptr, job.root, nullptr, job.depth, 0, job.deliver});
      jobs_.push_back(
          {Job::Make, inner, &inner_file, parent, nullptr, nullptr, job.depth + 1, 0, dress});
      return true;
    }
    std::string name = entry.value("name", std::string("GameObject"));
    GameObject& object = world_.create_object(std::move(name), parent);
    made_.push_back(handle_of(object));
    jobs_.push_back(
        {Job::Dress, &entry, &file, nullptr, job.root, &object, job.depth, 0, job.deliver});
    return true;
  }

  /// An entry's own values on its object, then its children, then its patches.
  bool dress(const Job& job, std::string& error) {
    const nlohmann::json& entry = *job.entry;
    const std::string& file = *job.file;
    GameObject& object = *job.object;
    GameObject* root = job.root ? job.root : &object;
    hand_over(job.deliver, object);
    if (auto n = entry.find("name"); n != entry.end()) {
      if (!n->is_string()) return fail(error, file, &object, "'name' must be a text"), false;
      object.set_name(n->get<std::string>());
    }
    if (auto t = entry.find("tag"); t != entry.end()) {
      if (!t->is_string()) return fail(error, file, &object, "'tag' must be a text"), false;
      object.set_tag(t->get<std::string>());
    }
    if (auto a = entry.find("active"); a != entry.end()) {
      if (!a->is_boolean())
        return fail(error, file, &object, "'active' must be true or false"), false;
      object.set_active(a->get<bool>());
    }
    if (auto tr = entry.find("transform"); tr != entry.end())
      if (!apply_transform(*tr, file, object, error)) return false;
    if (auto cs = entry.find("components"); cs != entry.end()) {
      if (!cs->is_array())
        return fail(error, file, &object, "'components' must be an array"), false;
      std::vector<Component*> claimed;  // components this entry has set already
      for (const auto& c : *cs)
        if (!apply_component(c, file, object, root, claimed, error)) return false;
    }
    jobs_.push_back({Job::Patches, &entry, &file, nullptr, root, &object, job.depth, 0, kNowhere});
    jobs_.push_back({Job::Children, &entry, &file, nullptr, root, &object, job.depth, 0, kNowhere});
    return true;
  }

  bool next_child(Job job, std::string& error) {
    auto ch = job.entry->find("children");
    if (ch == job.entry->end()) return true;
    if (!ch->is_array())
      return fail(error, *job.file, job.object, "'children' must be an array"), false;
    if (job.next >= ch->size()) return true;
    const nlohmann::json& child = (*ch)[job.next++];
    jobs_.push_back(job);
    queue(child, *job.file, &job.object->transform(), job.root, job.depth, kNowhere);
    return true;
  }

  bool next_patch(Job job, std::string& error) {
    auto ps = job.entry->find("patches");
    if (ps == job.entry->end()) return true;
    const std::string& file = *job.file;
    GameObject* object = job.object;
    if (!ps->is_array()) return fail(error, file, object, "'patches' must be an array"), false;
    if (job.next >= ps->size()) return true;
    const nlohmann::json& p = (*ps)[job.next++];
    if (!p.is_object() || !p.contains("path") || !p["path"].is_string())
      return fail(error, file, object, "a patch needs a 'path'"), false;
    if (p.contains("template"))
      return fail(error, file, object, "a patch cannot build a template"), false;
    const std::string path = p["path"].get<std::string>();
    static const std::set<std::string> patch_keys = {
        "path", "name", "tag", "active", "transform", "components", "children", "patches"};
    for (auto it = p.begin(); it != p.end(); ++it)
      if (!patch_keys.count(it.key()))
        return fail(error, file, object, "patch '" + path + "': unknown key '" + it.key() + "'"),
               false;
    Transform* target = object->transform().find(path);
    if (!target)
      return fail(error, file, object, "patch path '" + path + "' finds no object"), false;
    jobs_.push_back(job);
    // The patch is applied as an entry of the object it finds (its "path" read by no one).
    jobs_.push_back(
        {Job::Dress, &p, &file, nullptr, job.root, &target->game_object(), job.depth, 0, kNowhere});
    return true;
  }

 public:
  bool apply_transform(const nlohmann::json& tr, const std::string& file, GameObject& object,
                       std::string& error) {
    if (!tr.is_object()) return fail(error, file, &object, "'transform' must be an object"), false;
    Build& self = *this;
    glm::vec3 v;
    std::string e;
    for (auto it = tr.begin(); it != tr.end(); ++it) {
      // Positions stay inside the world; rotations and scales need only be finite numbers.
      if (!FieldTraits<glm::vec3>::parse(it.value(), v, self, e) ||
          (it.key() == "position" && !check_range(v, within_world(), e)))
        return fail(error, file, &object, "transform '" + it.key() + "': " + e), false;
      if (it.key() == "position")
        object.transform().set_local_position(v);
      else if (it.key() == "rotation")
        object.transform().set_local_euler_angles(v);
      else if (it.key() == "scale")
        object.transform().set_local_scale(v);
      else
        return fail(error, file, &object, "unknown transform key '" + it.key() + "'"), false;
    }
    return true;
  }

  bool apply_component(const nlohmann::json& c, const std::string& file, GameObject& object,
                       GameObject* root, std::vector<Component*>& claimed, std::string& error) {
    if (!c.is_object() || !c.contains("component") || !c["component"].is_string())
      return fail(error, file, &object, "a component entry needs \"component\": \"TypeName\""),
             false;
    const std::string type_name = c["component"].get<std::string>();
    const ComponentType* type = world_.engine().registry().find(type_name);
    if (!type)
      return fail(error, file, &object, "unknown component type '" + type_name + "'"), false;
    // An entry for a type the object already has (from its template) changes that component; a
    // second entry of that type in the same list is a second component.
    Component* component = nullptr;
    for (const auto& existing : object.components()) {
      if (existing->type() == type &&
          std::find(claimed.begin(), claimed.end(), existing.get()) == claimed.end()) {
        component = existing.get();
        break;
      }
    }
    if (!component) {
      auto made = type->create();
      component = made.get();
      object.attach(std::move(made));
      component->bind(object, type);
    }
    claimed.push_back(component);
    current_root_ = root;
    current_owner_ = &object;
    current_file_ = file;
    for (auto it = c.begin(); it != c.end(); ++it) {
      if (it.key() == "component") continue;
      if (it.key() == "enabled") {
        if (!it->is_boolean())
          return fail(error, file, &object, type_name + ".enabled must be true or false"), false;
        component->set_enabled(it->get<bool>());
        continue;
      }
      auto field = type->fields.find(it.key());
      if (field == type->fields.end())
        return fail(error, file, &object,
                    "component '" + type_name + "' has no field '" + it.key() + "'"),
               false;
      std::erase_if(deferred_, [&](const Deferred& d) {
        return d.component == component && d.field == it.key();
      });
      current_component_ = component;
      current_field_ = it.key();
      std::string e;
      if (!field->second(*component, it.value(), *this, e))
        return fail(error, file, &object, type_name + "." + it.key() + ": " + e), false;
    }
    return true;
  }

  bool resolve_all(std::string& error) {
    for (auto& d : deferred_) {
      Transform* target = find_target(*d.resolution_root, d.path);
      if (!target)
        return fail(error, d.file, d.owner, "reference '" + d.path + "' finds no object"), false;
      std::string e;
      if (!d.resolve(target->game_object(), e)) return fail(error, d.file, d.owner, e), false;
    }
    deferred_.clear();
    return true;
  }

  /// "/Root/child" searches from the scene's roots (scenes reference across their objects);
  /// any other path starts at the template's root.
  Transform* find_target(GameObject& root, const std::string& path) const {
    if (path.empty() || path[0] != '/') return root.transform().find(path);
    const size_t slash = path.find('/', 1);
    const std::string first =
        path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    for (GameObject* r : world_.roots())
      if (r->name() == first && !r->pending_destroy())
        return slash == std::string::npos ? &r->transform()
                                          : r->transform().find(path.substr(slash + 1));
    return nullptr;
  }

  /// Asks every new component whether the layout it needs is there.
  bool check_layout(std::string& error) {
    for (const ObjectHandle& h : made_) {
      GameObject* o = h.get();
      if (!o) continue;
      for (const auto& c : o->components()) {
        const std::string problem = c->check_layout();
        if (!problem.empty()) return fail(error, file_of_object(*o), o, problem), false;
      }
    }
    return true;
  }

  /// Destroys every object this build made (the build failed): nothing of it stays in the world.
  /// `at_once` false leaves them to the end of the frame, for a build dropped while objects are
  /// being destroyed (the one it hangs under, say).
  void undo(bool at_once = true) {
    for (const ObjectHandle& h : made_)
      if (GameObject* o = h.get()) at_once ? world_.destroy_immediate(*o) : world_.destroy(*o);
    made_.clear();
    deferred_.clear();
    jobs_.clear();
  }

  std::size_t made() const { return made_.size(); }
  /// A file name the build keeps for as long as it lasts (jobs point at it).
  const std::string& keep_file(const std::string& file) {
    for (const std::string& f : files_)
      if (f == file) return f;
    return files_.emplace_back(file);
  }
  /// Notes a text the build reads from: jobs point into it until the build is done.
  void reads(const std::string& resource, const nlohmann::json* text) {
    for (const auto& [r, t] : texts_)
      if (r == resource) return;
    texts_.emplace_back(resource, text);
  }
  /// Whether what the build stands on is still there between two steps: the objects it made (a
  /// scene load may have taken them), the object it builds under, the texts it reads.
  bool intact(std::string& error) const {
    if (parent_handle_.world && !parent_handle_.get())
      return fail_at(error, top_file, "", "the object it was built under was destroyed"), false;
    for (const ObjectHandle& h : made_)
      if (!h.get())
        return fail_at(error, top_file, "", "objects of it were destroyed before it was built"),
               false;
    for (const auto& [resource, text] : texts_)
      if (library_.cached(resource) != text)
        return fail_at(error, top_file, "", "its text '" + resource + "' was dropped"), false;
    return true;
  }
  void set_parent(Transform* parent) {
    if (parent) parent_handle_ = handle_of(parent->game_object());
  }

  std::string top_file;

 private:
  std::string file_of_object(const GameObject&) const { return top_file; }

  GameObject* fail(std::string& error, const std::string& file, const GameObject* object,
                   const std::string& what) {
    return fail_at(error, file, object ? "object '" + object_path(*object) + "'" : "", what);
  }
  GameObject* fail_at(std::string& error, const std::string& file, const std::string& where,
                      const std::string& what) const {
    if (error.empty()) {
      error = "templates: " + file;
      if (!where.empty()) error += ": " + where;
      error += ": " + what;
    }
    return nullptr;
  }

  TemplateLibrary& library_;
  World& world_;
  std::vector<Deferred> deferred_;
  std::vector<ObjectHandle> made_;
  std::vector<Job> jobs_;
  std::deque<std::string> files_;  // a deque: jobs point at its strings while it grows
  std::vector<std::pair<std::string, const nlohmann::json*>> texts_;
  ObjectHandle parent_handle_;
  GameObject* current_root_ = nullptr;
  GameObject* current_owner_ = nullptr;
  std::string current_file_;
  const Component* current_component_ = nullptr;
  std::string current_field_;
};

}  // namespace

TemplateLibrary::TemplateLibrary(Engine& engine, std::string content_root)
    : engine_(engine), content_root_(std::move(content_root)) {}

std::string TemplateLibrary::file_of(const std::string& resource) const {
  for (const auto& [prefix, dir] : mounts_)
    if (resource.compare(0, prefix.size(), prefix) == 0)
      return dir + "/" + resource.substr(prefix.size()) + ".json";
  if (const Registry::TemplateForm* form = engine_.registry().template_form(resource))
    return content_root_ + "/" + form->folder + resource.substr(form->prefix.size()) + ".json";
  return content_root_ + "/" + resource + ".json";
}

void TemplateLibrary::mount(std::string prefix, std::string dir) {
  clear_cache();  // a cached file may now come from elsewhere
  mounts_.emplace_back(std::move(prefix) + "/", std::move(dir));
}

bool TemplateLibrary::exists(const std::string& resource) const {
  if (cache_.count(resource)) return true;
  std::ifstream in(file_of(resource));
  // A file the platform is still fetching counts as there: it is read once it has come.
  return in.good() || content_arriving(engine_, file_of(resource), Want::Nothing);
}

const nlohmann::json* TemplateLibrary::load(const std::string& resource, std::string* error) {
  if (auto it = cache_.find(resource); it != cache_.end()) return &it->second;
  const std::string file = file_of(resource);
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "templates: no file " + file + " for '" + resource + "'";
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json parsed;
  std::string why;
  if (!parse_json_bounded(text.str(), parsed, why)) {
    // The parser's text says where the file goes wrong (line and column).
    if (error) *error = "templates: " + file + " is not valid JSON: " + why;
    return nullptr;
  }
  const Registry::TemplateForm* form = engine_.registry().template_form(resource);
  // A mounted folder holds whole templates (the tests' own); only content is kept compact.
  for (const auto& [prefix, dir] : mounts_)
    if (resource.compare(0, prefix.size(), prefix) == 0) form = nullptr;
  if (form) {
    nlohmann::json full;
    std::string why_not;
    if (!form->expand(parsed, full, why_not)) {
      if (error) *error = "templates: " + file + ": " + why_not;
      return nullptr;
    }
    parsed = std::move(full);
  }
  return &cache_.emplace(resource, std::move(parsed)).first->second;
}

struct TemplateBuild::Work {
  Work(TemplateLibrary& library, World& in) : world(in), build(library, in) {}
  World& world;
  Build build;
  State state = State::Building;
  std::string error;
};

TemplateBuild::TemplateBuild(std::unique_ptr<Work> work) : work_(std::move(work)) {}

TemplateBuild::~TemplateBuild() {
  if (work_ && work_->state == State::Building) work_->build.undo(false);
}

TemplateBuild::State TemplateBuild::state() const { return work_->state; }
const std::string& TemplateBuild::error() const { return work_->error; }
const std::vector<GameObject*>& TemplateBuild::roots() const { return work_->build.roots; }
GameObject* TemplateBuild::root() const {
  return work_->state == State::Done && !roots().empty() ? roots().front() : nullptr;
}

TemplateBuild::State TemplateBuild::step(std::size_t objects) {
  Work& w = *work_;
  if (w.state != State::Building) return w.state;
  Build& build = w.build;
  std::string e;
  bool ok = build.intact(e);
  // The counter says "being built" only while a step runs: objects that others make between
  // two steps are theirs and wake as usual; this build's own keep waiting.
  w.world.begin_build();
  const std::size_t made_before = build.made();
  while (ok && build.has_work() && build.made() - made_before < objects) ok = build.work(e);
  if (ok && build.has_work()) {
    w.world.end_build_aborted();
    return w.state;
  }
  ok = ok && build.resolve_all(e) && build.check_layout(e);
  if (!ok) {
    // Undo all that was made, also the part-built root that failed: the objects were never
    // woken, so nothing of them ran yet.
    build.undo();
    w.world.end_build_aborted();
    w.error = e;
    log_error(e);
    return w.state = State::Failed;
  }
  w.world.end_build(build.roots);
  return w.state = State::Done;
}

std::unique_ptr<TemplateBuild> TemplateLibrary::start_build(
    const std::vector<const nlohmann::json*>& entries, const std::string& file, Transform* parent) {
  auto work = std::make_unique<TemplateBuild::Work>(*this, engine_.world());
  Build& build = work->build;
  build.top_file = file;
  build.set_parent(parent);
  const std::string& kept = build.keep_file(file);
  // The first entry is built first: the list of work is taken from its end.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    build.queue(**it, kept, parent, nullptr, 0, Build::kToRoots);
  return std::unique_ptr<TemplateBuild>(new TemplateBuild(std::move(work)));
}

std::unique_ptr<TemplateBuild> TemplateLibrary::start_build(const std::string& resource,
                                                            Transform* parent) {
  std::string e;
  const nlohmann::json* entry = load(resource, &e);
  if (!entry) {
    // Logged like every other failed build: some callers (pools) have no one to tell.
    log_error(e);
    auto work = std::make_unique<TemplateBuild::Work>(*this, engine_.world());
    work->state = TemplateBuild::State::Failed;
    work->error = e;
    return std::unique_ptr<TemplateBuild>(new TemplateBuild(std::move(work)));
  }
  std::unique_ptr<TemplateBuild> build = start_build({entry}, file_of(resource), parent);
  build->work_->build.reads(resource, entry);
  return build;
}

GameObject* TemplateLibrary::instantiate(const std::string& resource, Transform* parent,
                                         std::string* error) {
  std::unique_ptr<TemplateBuild> build = start_build(resource, parent);
  build->step(TemplateBuild::kAll);
  if (error && build->state() == TemplateBuild::State::Failed) *error = build->error();
  return build->root();
}

GameObject* TemplateLibrary::instantiate_entry(const nlohmann::json& entry, const std::string& file,
                                               Transform* parent, std::string* error) {
  auto roots = build_roots({&entry}, file, parent, error);
  return roots.empty() ? nullptr : roots.front();
}

bool TemplateLibrary::instantiate_entries(const nlohmann::json& entries, const std::string& file,
                                          std::string* error) {
  std::vector<const nlohmann::json*> list;
  for (const auto& e : entries) list.push_back(&e);
  return list.empty() || !build_roots(list, file, nullptr, error).empty();
}

std::vector<GameObject*> TemplateLibrary::build_roots(
    const std::vector<const nlohmann::json*>& entries, const std::string& file, Transform* parent,
    std::string* error) {
  std::unique_ptr<TemplateBuild> build = start_build(entries, file, parent);
  if (build->step(TemplateBuild::kAll) == TemplateBuild::State::Done) return build->roots();
  if (error) *error = build->error();
  return {};
}

bool SceneManager::load_now(const std::string& name, std::string* error) {
  pending_.clear();
  // What a preload has not read yet, the build reads; the screen that asked for it goes.
  to_read_.clear();
  seen_.clear();
  TemplateLibrary& library = engine_.templates();
  std::string e;
  const std::string resource = "scenes/" + name;
  const nlohmann::json* scene = library.load(resource, &e);
  if (scene &&
      (!scene->is_object() || !scene->contains("objects") || !(*scene)["objects"].is_array()))
    e = "templates: " + library.file_of(resource) + ": a scene needs an \"objects\" array",
    scene = nullptr;
  if (!scene) {
    if (error) *error = e;
    log_error(e);
    failed_ = e;
    return false;
  }
  engine_.world().unload_scene_objects();
  engine_.world().drop_destroyed_components();
  active_ = name;
  if (!library.instantiate_entries((*scene)["objects"], library.file_of(resource), &e)) {
    if (error) *error = e;
    failed_ = e.empty() ? "templates: scene '" + name + "' could not be built" : e;
    return false;
  }
  failed_.clear();
  return true;
}

void SceneManager::preload(const std::string& name) {
  to_read_.assign(1, "scenes/" + name);
  seen_ = to_read_;
}

namespace {
// Every "template" an entry names, at any depth of its objects, children and patches.
void named_templates(const nlohmann::json& j, std::vector<std::string>& out) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "template" && it->is_string())
        out.push_back(it->get<std::string>());
      else
        named_templates(*it, out);
    }
  } else if (j.is_array()) {
    for (const nlohmann::json& e : j) named_templates(e, out);
  }
}
}  // namespace

bool SceneManager::preload_step() {
  if (to_read_.empty()) return false;
  const std::string resource = std::move(to_read_.back());
  to_read_.pop_back();
  if (const nlohmann::json* text = engine_.templates().load(resource, nullptr)) {
    std::vector<std::string> named;
    named_templates(*text, named);
    for (std::string& t : named)
      if (std::find(seen_.begin(), seen_.end(), t) == seen_.end()) {
        seen_.push_back(t);
        to_read_.push_back(std::move(t));
      }
  }
  if (to_read_.empty()) seen_.clear();
  return !to_read_.empty();
}

bool SceneManager::apply_pending(std::string* error) {
  if (pending_.empty()) return true;
  const std::string name = pending_;
  return load_now(name, error);
}

}  // namespace engine
