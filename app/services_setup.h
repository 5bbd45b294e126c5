#pragma once
#include <string>

namespace engine {
class Engine;
}

namespace KestrelQuiverfall {

struct Options;

/// Gives the engine its platform services for a desktop or headless run: sound (silent when
/// there is no sound card, or headless), analytics to analytics.jsonl in the data folder,
/// vibration (a controller's rumble when one is connected), the local ad network and the review
/// prompt, the HTTP client, GIF decoder, data folder and URL opener of the cross-promotion. Returns
/// false with `error` when a settings file is broken.
bool install_services(engine::Engine& engine, const Options& options, const std::string& data_dir,
                      std::string& error);

}  // namespace KestrelQuiverfall
