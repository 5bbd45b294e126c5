#pragma once
namespace engine {
class Registry;
}

namespace KestrelQuiverfall {

/// Registers every game component type and its editor fields with the engine's registry.
void register_game_components(engine::Registry& registry);

}  // namespace KestrelQuiverfall
