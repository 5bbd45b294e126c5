// A level map's description as the game meets it under content/levels: it builds a map the
// loader takes, or is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/quiet_log.h"
#include "level/maps/map_builder.h"
#include "platform/core/json_read.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "support/game_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qf_fuzz::quiet_log();
  static qf_test::GameFixture game;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json compact, full;
  std::string error;
  if (!engine::parse_json_bounded(text, compact, error)) return 0;
  if (!KestrelQuiverfall::build_map_template(compact, full, error)) {
    if (error.empty()) std::abort();  // a refusal must say why
    return 0;
  }
  if (engine::GameObject* map =
          game.engine().templates().instantiate_entry(full, "Map.json", nullptr, &error))
    game.engine().world().destroy(*map);
  game.frame();
  return 0;
}
