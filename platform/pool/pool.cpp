/*
 * Keeps sleeping instances of templates for reuse, grouped by pool and then by item name. Taking,
 * giving back and growing load a pool's data on first need, and an object is built by a preload,
 * by a grow or by a take that finds no live free instance. Each built object enters its item's
 * list of all instances and carries a tag whose flag tells whether the pool has it or a user does.
 * The lists hold handles, so an object destroyed elsewhere shows up as dead and is skipped.
 */
#include "platform/pool/pool.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace engine {
namespace {
constexpr std::int64_t kMaxPreload = 4096;
}  // namespace

// Nothing is stored until the whole file has passed its checks, so a failed load leaves no
// half-filled pool and the next call tries again. A failed preload build does not fail the load.
bool PoolManager::load(const std::string& pool_name, std::string* error) {
  if (pools_.count(pool_name)) return true;
  std::string e;
  const nlohmann::json* data = engine_.templates().load("Pools/" + pool_name, &e);
  const std::string file = engine_.templates().file_of("Pools/" + pool_name);
  if (data && (!data->is_object() || !data->contains("items") || !(*data)["items"].is_array()))
    e = "pool: " + file + ": needs an \"items\" array", data = nullptr;
  Pool pool;
  if (data) {
    for (const auto& entry : (*data)["items"]) {
      if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
          !entry.contains("template") || !entry["template"].is_string()) {
        e = "pool: " + file + ": every item needs a \"name\" and a \"template\"";
        data = nullptr;
        break;
      }
      // Bounded: a preload builds that many objects at once before the first frame.
      if (auto p = entry.find("preload");
          p != entry.end() && (!p->is_number_integer() || p->get<std::int64_t>() < 0 ||
                               p->get<std::int64_t>() > kMaxPreload)) {
        e = "pool: " + file + ": item '" + entry["name"].get<std::string>() +
            "': \"preload\" must be a whole number from 0 to " + std::to_string(kMaxPreload);
        data = nullptr;
        break;
      }
      Item item;
      item.template_path = entry["template"].get<std::string>();
      // The range check has already run on the 64-bit value, so it fits an int here; a missing
      // "preload" gives 0.
      item.preload = entry.value("preload", 0);
      // When two entries share a name, the later one replaces the earlier.
      pool.items[entry["name"].get<std::string>()] = std::move(item);
    }
  }
  if (!data) {
    if (error) *error = e;
    log_error(e);
    return false;
  }
  // Stored before preloading, because building writes the root handle and the instance lists into
  // the pool it is given, which must be the map's own copy.
  Pool& stored = pools_[pool_name] = std::move(pool);
  for (auto& [name, item] : stored.items)
    for (int i = 0; i < item.preload; ++i)
      if (GameObject* o = build(stored, pool_name, name, item)) item.free.push_back(handle_of(*o));
  return true;
}

// The returned pointer outlives later loads: inserting into a std::map does not move its other
// entries, and pools are not erased.
PoolManager::Pool* PoolManager::find_or_load(const std::string& pool_name) {
  auto it = pools_.find(pool_name);
  if (it != pools_.end()) return &it->second;
  if (!load(pool_name, nullptr)) return nullptr;
  return &pools_.find(pool_name)->second;
}

// Made on first need, and made anew when the handle finds that the old root is gone.
GameObject* PoolManager::pool_root(Pool& pool, const std::string& name) {
  if (GameObject* root = pool.root.get()) return root;
  GameObject& root = engine_.world().create_object(name);
  root.set_active(false);  // sleeping instances live under an inactive parent
  engine_.world().dont_destroy_on_load(root);
  pool.root = handle_of(root);
  return &root;
}

// The new instance is tagged as in the pool but is not yet in the free list: the caller must
// either list it there or hand it out and clear the flag.
GameObject* PoolManager::build(Pool& pool, const std::string& pool_name,
                               const std::string& item_name, Item& item) {
  GameObject* root = pool_root(pool, pool_name);
  std::string error;
  GameObject* o = engine_.templates().instantiate(item.template_path, &root->transform(), &error);
  if (!o) return nullptr;
  PooledItem& tag = o->add_component<PooledItem>();
  tag.pool = pool_name;
  tag.item = item_name;
  tag.in_pool = true;
  item.all.push_back(handle_of(*o));
  return o;
}

Transform* PoolManager::take(const std::string& pool_name, const std::string& item_name) {
  Pool* pool = find_or_load(pool_name);
  if (!pool) return nullptr;
  auto it = pool->items.find(item_name);
  if (it == pool->items.end()) {
    log_error("pool: " + pool_name + " has no item '" + item_name + "'");
    return nullptr;
  }
  Item& item = it->second;
  GameObject* object = nullptr;
  // Takes from the back, dropping dead handles on the way: with a live A and then a dead B listed,
  // B is popped first and A is returned.
  while (!item.free.empty() && !object) {
    object = item.free.back().get();  // instances lent to a scene that was unloaded are gone
    item.free.pop_back();
  }
  if (!object) object = build(*pool, pool_name, item_name, item);
  if (!object) return nullptr;
  object->get_component<PooledItem>()->in_pool = false;
  // Detached before waking, since the pool's root is inactive.
  object->transform().set_parent(nullptr, false);
  object->set_active(true);
  return &object->transform();
}

void PoolManager::give_back(const std::string& pool_name, Transform& instance) {
  GameObject& object = instance.game_object();
  PooledItem* tag = object.get_component<PooledItem>();
  Pool* pool = tag && tag->pool == pool_name ? find_or_load(pool_name) : nullptr;
  if (!pool) {
    log_warning("pool: '" + object.name() + "' does not belong to pool " + pool_name);
    return;
  }
  if (tag->in_pool) {
    // A second give-back must not list the instance as free twice (two takers would share it).
    log_warning("pool: '" + object.name() + "' was given back to " + pool_name + " twice");
    return;
  }
  auto it = pool->items.find(tag->item);
  if (it == pool->items.end()) return;
  // Set before the hooks run, so a hook that gives this same instance back ends in the check
  // above. The instance is listed as free only at the end, so a hook that takes an item cannot
  // receive it.
  tag->in_pool = true;
  object.set_active(false);
  for (const auto& c : object.components())
    if (auto* hook = dynamic_cast<PoolReturnHook*>(c.get())) hook->on_pool_return();
  object.transform().set_parent(&pool_root(*pool, pool_name)->transform(), true);
  it->second.free.push_back(handle_of(object));
}

// Lets a caller spread building over several calls: with 30 alive, a total of 100 and at most 20
// per call, it returns 50, then 70, 90 and 100. A failed build ends the call early, so the result
// may stop short of the total.
size_t PoolManager::grow(const std::string& pool_name, const std::string& item_name, size_t total,
                         size_t most) {
  Pool* pool = find_or_load(pool_name);
  if (!pool) return 0;
  auto it = pool->items.find(item_name);
  if (it == pool->items.end()) return 0;
  Item& item = it->second;
  // Without this, destroyed instances would count towards the total and too few would be built.
  std::erase_if(item.all, [](const ObjectHandle& h) { return !h.alive(); });
  item.all.reserve(total);
  item.free.reserve(total);
  for (size_t built = 0; item.all.size() < total && built < most; ++built) {
    GameObject* o = build(*pool, pool_name, item_name, item);
    if (!o) break;
    item.free.push_back(handle_of(*o));
  }
  return item.all.size();
}

// Does not load the pool, so one that is not loaded yet counts 0 whatever its preloads.
size_t PoolManager::free_count(const std::string& pool_name, const std::string& item_name) const {
  auto p = pools_.find(pool_name);
  if (p == pools_.end()) return 0;
  auto it = p->second.items.find(item_name);
  if (it == p->second.items.end()) return 0;
  return static_cast<size_t>(std::count_if(it->second.free.begin(), it->second.free.end(),
                                           [](const ObjectHandle& h) { return h.alive(); }));
}

// Counts sleeping and lent instances alike: of 10 built, with 3 taken and 1 of those destroyed,
// this gives 9 while the free count is 7.
size_t PoolManager::total_count(const std::string& pool_name, const std::string& item_name) const {
  auto p = pools_.find(pool_name);
  if (p == pools_.end()) return 0;
  auto it = p->second.items.find(item_name);
  if (it == p->second.items.end()) return 0;
  return static_cast<size_t>(std::count_if(it->second.all.begin(), it->second.all.end(),
                                           [](const ObjectHandle& h) { return h.alive(); }));
}

}  // namespace engine
