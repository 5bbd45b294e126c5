#pragma once
namespace engine {
class Registry;
}

namespace KestrelQuiverfall {

/// Registers the record component types and their editor fields.
void register_data_components(engine::Registry& registry);

}  // namespace KestrelQuiverfall
