#pragma once
namespace engine {
class Registry;
}

namespace KestrelQuiverfall {

/// Registers the level objects' component types and their editor fields.
void register_level_components(engine::Registry& registry);

}  // namespace KestrelQuiverfall
