#pragma once
// A built object tree as lines of text, to compare two builds of one template: each object's
// place in the tree, tag, active flag and placement, and its components' types, enabled flags and
// whatever values the test knows how to read.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

namespace qf_test {

/// Where `object` sits below `root`: "." for the root, "-" for none, "outside" when elsewhere.
inline std::string path_below(const engine::GameObject& root, const engine::GameObject* object) {
  if (!object) return "-";
  std::string path;
  for (const engine::GameObject* o = object; o;) {
    if (o == &root) return path.empty() ? "." : path;
    path = path.empty() ? o->name() : o->name() + "/" + path;
    const engine::Transform* up = o->transform().parent();
    o = up ? &up->game_object() : nullptr;
  }
  return "outside";
}

inline std::string vec_text(const glm::vec3& v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.4f %.4f %.4f)", v.x, v.y, v.z);
  return text;
}

/// One line per object, depth first in the order of the children; `values` adds what it knows of
/// a component (nothing for the types it does not).
inline std::vector<std::string> describe_tree(
    const engine::GameObject& root,
    const std::function<std::string(const engine::Component&)>& values = {}) {
  std::vector<std::string> lines;
  std::function<void(const engine::GameObject&)> walk = [&](const engine::GameObject& o) {
    const engine::Transform& t = o.transform();
    std::string line = path_below(root, &o) + " tag=" + o.tag() +
                       (o.active_self() ? " on" : " off") + " at " + vec_text(t.local_position()) +
                       " turned " + vec_text(t.local_euler_angles()) + " scaled " +
                       vec_text(t.local_scale());
    for (const auto& c : o.components()) {
      line += " [" + (c->type() ? c->type()->name : std::string("?")) +
              (c->enabled() ? "" : " disabled");
      if (values) line += " " + values(*c);
      line += "]";
    }
    lines.push_back(std::move(line));
    for (const engine::Transform* child : t.children()) walk(child->game_object());
  };
  walk(root);
  return lines;
}

}  // namespace qf_test
