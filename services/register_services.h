#pragma once
namespace engine {
class Registry;
}

namespace KestrelQuiverfall {

/// Registers the service kit's component types and their editor fields.
void register_services_components(engine::Registry& registry);

}  // namespace KestrelQuiverfall
