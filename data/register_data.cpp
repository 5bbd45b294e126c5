/*
 * Ties string names to members of Holder and SkinData so the registry can reach them; some numeric
 * fields carry limits too.
 */
#include "data/register_data.h"

#include "data/holder.h"
#include "data/skin_data.h"
#include "platform/core/registry.h"

namespace KestrelQuiverfall {

void register_data_components(engine::Registry& registry) {
  registry.add<Holder>("Holder")
      .field("skindata", &Holder::skindata)
      .field("all_", &Holder::all_, engine::between(1, 100000))
      .field("show_speed", &Holder::show_speed, engine::above(0, 1000))
      .field("clip_list", &Holder::clip_list)
      .field("upgrade_consume", &Holder::upgrade_consume, engine::between(0, 1000000000));
  // Only the path is registered; load_table fills skins from it.
  registry.add<SkinData>("SkinData").field("table", &SkinData::table);
}

}  // namespace KestrelQuiverfall
