#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/device/url_opener.h"
#include "platform/device/vibration.h"
#include "platform/gif/gif_decoder.h"
#include "platform/net/http_client.h"
#include "platform/storage/data_folder.h"

namespace engine {
class Engine;
}  // namespace engine

namespace KestrelQuiverfall {

struct Options;

/// What differs between the desktop and the browser: the backends each entry point opens.
/// Any of them may be null.
struct ServiceBackends {
  /// Silent (clips still known by name) when null.
  std::unique_ptr<engine::AudioBackend> audio;
  /// A rumble that is only recorded when null.
  std::unique_ptr<engine::Vibration> vibration;
  /// Without an HTTP client or a GIF decoder the cross-promotion stays absent.
  std::unique_ptr<engine::HttpClient> http;
  std::unique_ptr<engine::GifDecoder> gif;
  /// Links are only recorded when null.
  std::unique_ptr<engine::UrlOpener> url_opener;
  /// Where the promotion pictures are cached; the data folder itself when null.
  std::unique_ptr<engine::DataFolder> data_folder;
  /// Whether a person is there to close an ad break (unset: whenever not headless). A replay of
  /// a window's session sets it, headless too, so that its breaks wait as they did.
  std::optional<bool> player_present;
};

/// The files the program keeps in its data folder, which a download may never take the name of.
std::vector<std::string> reserved_data_files();

/// Gives the engine its platform services: the caller's backends, analytics to analytics.jsonl
/// in the data folder, the local ad network, the review prompt and the data folder the
/// cross-promotion caches its pictures in. Returns false with `error` when a settings file is
/// broken.
bool install_services(engine::Engine& engine, const Options& options, const std::string& data_dir,
                      ServiceBackends backends, std::string& error);

}  // namespace KestrelQuiverfall
