#pragma once
namespace engine {
class Registry;
}

namespace KestrelQuiverfall {

/// Registers the run's component types and their editor fields.
void register_run_components(engine::Registry& registry);

}  // namespace KestrelQuiverfall
