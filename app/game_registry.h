#pragma once
namespace engine {
class Registry;
}

namespace KestrelQuiverfall {

/// Registers every game component type and its editor fields with the engine's registry.
void register_game_components(engine::Registry& registry);

// One per subsystem folder, each in its own register_*.cpp.
void register_run_components(engine::Registry& registry);
void register_level_track_components(engine::Registry& registry);
void register_level_object_components(engine::Registry& registry);
void register_data_components(engine::Registry& registry);
void register_screens_components(engine::Registry& registry);
void register_services_components(engine::Registry& registry);

}  // namespace KestrelQuiverfall
