#pragma once
namespace engine {
class Registry;
}

namespace KestrelQuiverfall {

/// Registers the screens' component types and their editor fields.
void register_screens_components(engine::Registry& registry);

}  // namespace KestrelQuiverfall
