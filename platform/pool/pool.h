#pragma once
// Named object pools. A pool holds, per item name, instances of one template: taking an item
// wakes a free instance (or builds one), giving it back puts it to sleep for reuse and calls
// its return hook. Pools are data: content/Pools/<pool>.json lists the items and templates:
//   { "items": [ { "name": "RedArrow", "template": "Quiverfall/Prefabs/arrow/RedArrow", "preload":
//   64 } ] }
#include <map>
#include <string>
#include <vector>

#include "platform/core/game_object.h"

namespace engine {

/// Components of a pooled item that want to hear when the pool takes it back.
class PoolReturnHook {
 public:
  virtual ~PoolReturnHook() = default;
  virtual void on_pool_return() = 0;
};

/// Marks an instance with the pool and item it belongs to.
class PooledItem : public Component {
 public:
  std::string pool;
  std::string item;
  bool in_pool = false;
};

class PoolManager {
 public:
  explicit PoolManager(class Engine& engine) : engine_(engine) {}

  /// Reads content/Pools/<pool>.json (once); false with `error` when it is missing or broken.
  bool load(const std::string& pool, std::string* error);
  /// A woken instance of `item`, at the root; nullptr (logged) when the pool or item is unknown.
  Transform* take(const std::string& pool, const std::string& item);
  /// Puts the instance back to sleep under the pool; its return hooks run. Objects that did
  /// not come from this pool, or are given back twice, are refused (logged).
  void give_back(const std::string& pool, Transform& instance);
  /// Builds up to `most` more sleeping instances of `item` until it has `total`, and makes room
  /// for that many in its lists, so that taking and giving back up to `total` later builds and
  /// allocates nothing. The instances it has now (0 for an unknown pool or item).
  size_t grow(const std::string& pool, const std::string& item, size_t total, size_t most);
  size_t free_count(const std::string& pool, const std::string& item) const;
  size_t total_count(const std::string& pool, const std::string& item) const;

 private:
  struct Item {
    std::string template_path;
    int preload = 0;
    std::vector<ObjectHandle> free;
    std::vector<ObjectHandle> all;
  };
  struct Pool {
    ObjectHandle root;
    std::map<std::string, Item, std::less<>> items;
  };
  Pool* find_or_load(const std::string& pool);
  GameObject* build(Pool& pool, const std::string& pool_name, const std::string& item_name,
                    Item& item);
  GameObject* pool_root(Pool& pool, const std::string& name);

  Engine& engine_;
  std::map<std::string, Pool, std::less<>> pools_;
};

}  // namespace engine
