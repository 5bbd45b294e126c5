#pragma once
#include <memory>
#include <string>

namespace engine {
class AudioBackend;
class Engine;
class Vibration;
}  // namespace engine

namespace KestrelQuiverfall {

struct Options;

/// Gives the engine its platform services: the sound backend the caller opened (silent when it
/// is null), analytics to analytics.jsonl in the data folder, the caller's vibration, the local
/// ad network and the review prompt. The desktop and the browser differ only in the backends
/// they pass. Returns false with `error` when a settings file is broken.
bool install_services(engine::Engine& engine, const Options& options, const std::string& data_dir,
                      std::unique_ptr<engine::AudioBackend> audio,
                      std::unique_ptr<engine::Vibration> vibration, std::string& error);

}  // namespace KestrelQuiverfall
