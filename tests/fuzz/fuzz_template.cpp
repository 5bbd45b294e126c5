// An object template as the loader meets it in a content file: it builds an object or is refused
// with an error naming the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/quiet_log.h"
#include "platform/core/json_read.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "support/game_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qf_fuzz::quiet_log();
  static qf_test::GameFixture game;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json entry;
  std::string error;
  if (!engine::parse_json_bounded(text, entry, error)) return 0;
  if (engine::GameObject* object =
          game.engine().templates().instantiate_entry(entry, "fuzz.json", nullptr, &error)) {
    game.engine().world().destroy(*object);
  } else if (error.find("fuzz.json") == std::string::npos) {
    std::abort();  // a refusal must say which file
  }
  game.frame();
  return 0;
}
