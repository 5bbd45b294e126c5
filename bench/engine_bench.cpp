// What the engine layer costs on its own: a frame of a big scene graph, a physics step of a
// swarm among gates, and building a template of a few hundred objects.
//   BM_EngineFrame        one frame of 5000 objects, three levels deep; one in five drifts and
//   carries its children BM_PhysicsStep        one fixed step of N box colliders, most of them
//   moving BM_InstantiateTemplate build + wake + destroy of a template of ~300 objects (parsed or
//   cached)
// The main() of quiverfall_bench is in another file of bench/.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace {

std::unique_ptr<engine::Engine> make_content_engine() {
  engine::EngineConfig config;
  config.content_root = std::string(QF_SOURCE_DIR) + "/content";
  return std::make_unique<engine::Engine>(config);
}

/// Moves and turns its object a little every frame, like a swarm member or a spinning coin.
class Drift : public engine::Component {
 public:
  float speed = 1.0f;
  int count = 0;
  void update() override {
    const float dt = static_cast<float>(engine().time().delta);
    glm::vec3 p = transform().local_position();
    p.z += speed * dt;
    transform().set_local_position(p);
    glm::vec3 e = transform().local_euler_angles();
    e.y += 90.0f * dt;
    transform().set_local_euler_angles(e);
  }
};

/// A component with nothing to do each frame (most of a level's objects).
class Still : public engine::Component {
 public:
  int count = 0;
  float speed = 0.0f;
  engine::Ref<engine::Transform> link;
};

void register_bench_components(engine::Engine& e) {
  e.registry().add<Drift>("Drift").field("speed", &Drift::speed).field("count", &Drift::count);
  e.registry()
      .add<Still>("Still")
      .field("count", &Still::count)
      .field("speed", &Still::speed)
      .field("link", &Still::link);
}

void BM_EngineFrame(benchmark::State& state) {
  auto eng = make_content_engine();
  register_bench_components(*eng);
  const int total = static_cast<int>(state.range(0));
  engine::World& world = eng->world();
  // Roots with two children each, each child with one grandchild: 5 objects a group. The
  // first object of every group drifts, so its whole subtree moves in the world.
  std::vector<engine::Transform*> all;
  for (int made = 0; made < total;) {
    engine::GameObject& root = world.create_object("Group");
    root.transform().set_local_position(
        {static_cast<float>(made % 100), 0.0f, static_cast<float>(made / 100)});
    root.add_component<Drift>();
    all.push_back(&root.transform());
    ++made;
    for (int c = 0; c < 2 && made < total; ++c) {
      engine::GameObject& child = world.create_object("Child", &root.transform());
      child.transform().set_local_position({static_cast<float>(c), 1.0f, 0.0f});
      child.add_component<Still>();
      all.push_back(&child.transform());
      ++made;
      if (made < total) {
        engine::GameObject& grand = world.create_object("Grand", &child.transform());
        grand.transform().set_local_euler_angles({0.0f, 45.0f, 0.0f});
        grand.add_component<Still>();
        all.push_back(&grand.transform());
        ++made;
      }
    }
  }
  // The renderer reads every world matrix once a frame.
  glm::vec3 sum(0.0f);
  auto render = [&] {
    for (engine::Transform* t : all) sum += glm::vec3(t->local_to_world()[3]);
  };
  eng->frame(1.0 / 60.0, render);  // starts
  for (auto _ : state) {
    eng->frame(1.0 / 60.0, render);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["objects"] = static_cast<double>(world.object_count());
  state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_EngineFrame)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep(benchmark::State& state) {
  auto eng = make_content_engine();
  const int total = static_cast<int>(state.range(0));
  const int gates = total / 10;
  engine::World& world = eng->world();
  // Gates: wide thin sensors across the track every 10 units.
  for (int g = 0; g < gates; ++g) {
    engine::GameObject& gate = world.create_object("Gate");
    gate.set_tag("Portal");
    gate.transform().set_position(
        {(g % 2) ? 2.5f : -2.5f, 1.0f, 10.0f * static_cast<float>(g / 2 + 1)});
    gate.add_component<engine::BoxCollider>().size = {5.0f, 2.0f, 0.1f};
  }
  // The swarm: small boxes packed in a disc, moving forward together.
  std::vector<engine::Transform*> swarm;
  for (int i = gates; i < total; ++i) {
    engine::GameObject& arrow = world.create_object("Arrow");
    const float angle = static_cast<float>(i) * 2.39996f;  // golden angle: an even disc
    const float radius = 0.12f * std::sqrt(static_cast<float>(i));
    arrow.transform().set_position({radius * std::cos(angle), 1.0f, radius * std::sin(angle)});
    arrow.add_component<engine::BoxCollider>().size = glm::vec3(0.15f);
    swarm.push_back(&arrow.transform());
  }
  engine::Physics& physics = eng->physics();
  physics.step();
  const float track_end = 10.0f * static_cast<float>(gates / 2 + 1);
  float travelled = 0.0f;
  for (auto _ : state) {
    // 12 units a second at 50 steps a second; back to the start at the end of the track.
    const float dz = travelled > track_end ? -travelled : 0.24f;
    travelled += dz;
    for (engine::Transform* t : swarm) {
      glm::vec3 p = t->local_position();
      p.z += dz;
      t->set_local_position(p);
    }
    physics.step();
  }
  state.counters["colliders"] = static_cast<double>(physics.collider_count());
  state.counters["overlapping"] = static_cast<double>(physics.overlapping_pairs());
}
BENCHMARK(BM_PhysicsStep)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

/// A level-like template: 30 segments of 9 objects each (a few hundred), with colliders,
/// components with fields, and references by path.
nlohmann::json big_template() {
  using J = nlohmann::json;
  J segments = J::array();
  for (int s = 0; s < 30; ++s) {
    const std::string segment = "Segment " + std::to_string(s);
    J children = J::array();
    for (int c = 0; c < 8; ++c) {
      J collider = J::object();
      collider["component"] = "BoxCollider";
      collider["size"] = J::array({1.0, 2.0, 0.1});
      J still = J::object();
      still["component"] = "Still";
      still["count"] = c;
      still["speed"] = 1.5;
      still["link"] = segment + "/Podium (0)";
      J child = J::object();
      child["name"] = "Podium (" + std::to_string(c) + ")";
      child["tag"] = c % 2 ? "Portal" : "Enemy";
      child["transform"] = J::object();
      child["transform"]["position"] = J::array({c, 0, s * 10});
      child["transform"]["rotation"] = J::array({0, c * 45, 0});
      child["components"] = J::array({collider, still});
      children.push_back(child);
    }
    J drift = J::object();
    drift["component"] = "Drift";
    drift["speed"] = 0.0;
    J entry = J::object();
    entry["name"] = segment;
    entry["components"] = J::array({drift});
    entry["children"] = children;
    segments.push_back(entry);
  }
  J level = J::object();
  level["name"] = "Level";
  level["children"] = segments;
  return level;
}

void BM_InstantiateTemplate(benchmark::State& state) {
  auto eng = make_content_engine();
  register_bench_components(*eng);
  const bool parse = state.range(0) != 0;
  const nlohmann::json entry = big_template();
  const std::string text = entry.dump();
  size_t objects = 0;
  for (auto _ : state) {
    std::string error;
    engine::GameObject* root = nullptr;
    if (parse) {
      // What a level load pays: the text, then the build.
      const nlohmann::json parsed = nlohmann::json::parse(text);
      root = eng->templates().instantiate_entry(parsed, "bench", nullptr, &error);
    } else {
      root = eng->templates().instantiate_entry(entry, "bench", nullptr, &error);
    }
    if (!root) {
      state.SkipWithError(error.c_str());
      break;
    }
    objects = eng->world().object_count();
    eng->world().destroy_immediate(*root);
    eng->world().flush_destroyed();
  }
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_InstantiateTemplate)->ArgName("parse")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
