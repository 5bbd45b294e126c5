/*
 * Asks the optional LateContent service whether a file is still coming and, if so, passes on how
 * urgently it is wanted.
 */
#include "platform/storage/late_content.h"

namespace engine {

bool content_arriving(const Engine& engine, const std::string& path, Want want) {
  LateContent* late = engine.service<LateContent>();
  if (!late || !late->arriving(path)) return false;
  if (want != Want::Nothing) late->want(path, want == Want::PlayerWaits);
  return true;
}

}  // namespace engine
