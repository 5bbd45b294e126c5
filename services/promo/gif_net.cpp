#include "services/promo/gif_net.h"

#include <functional>
#include <optional>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/gif/gif_decoder.h"
#include "platform/net/http_client.h"
#include "platform/prefs/preference_store.h"
#include "platform/storage/data_folder.h"
#include "services/ads/iron_manager.h"
#include "services/promo/daru_voze_reader.h"
#include "services/promo/promo_settings.h"

GifNet* GifNet::instance = nullptr;

namespace {

// The saved record lives in the preference store under "KestrelMossvale" + its type: an image
// named like that would overwrite the player's progress with a version text.
constexpr std::string_view kRecordKeyPrefix = "KestrelMossvale";

/// A server name as part of a web address: bytes that would end or break the address are
/// percent-encoded; the rest is kept as the server wrote it.
std::string url_part(const std::string& name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7f || c == '#') {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

GifNet* GifNet::Instance(engine::Engine& engine) {
  if (instance) return instance;
  engine::World& world = engine.world();
  if (auto* live = world.find_first<GifNet>()) return instance = live;
  engine::GameObject* object = world.find_object("IronManager");
  if (!object) object = &world.create_object("IronManager");
  world.dont_destroy_on_load(*object);
  return &object->add_component<GifNet>();
}

void GifNet::awake() {
  if (!instance)
    instance = this;
  else if (instance != this)
    engine::log_warning("promo: a second GifNet is ignored");
}

void GifNet::on_enable() {
  finish_ = GifCallBack.connect([this] { GifFinish(); });
}

void GifNet::on_disable() { finish_.disconnect(); }

void GifNet::on_destroy() {
  if (instance == this) instance = nullptr;
}

void GifNet::GifFinish() { GifLoaded = true; }

void GifNet::DownloadIronRes(const DaruVozeInfo* daruVozeInfo) {
  if (!daruVozeInfo) {
    GifCallBack.emit();
    return;
  }
  _gifs.clear();
  if (daruVozeInfo->Recomgames.empty()) {
    GifCallBack.emit();
    return;
  }
  for (const IronGifInfo& entry : daruVozeInfo->Recomgames) {
    ++_gifNum;
    start_sequence(DownloadImgAndGif(entry, true));
  }
}

std::string GifNet::cache_refusal(const std::string& name) {
  auto* folder = engine().service<engine::DataFolder>();
  if (!folder) return "there is no data folder on this platform";
  if (std::string why = folder->refusal(name); !why.empty()) return why;
  if (name.compare(0, kRecordKeyPrefix.size(), kRecordKeyPrefix) == 0)
    return "the name is a key of the saved record";
  if (!engine().prefs()) return "there is no preference store";
  return {};
}

bool GifNet::CreateModelFile(const std::string& name, const std::vector<std::uint8_t>& info,
                             std::string& error) {
  auto* folder = engine().service<engine::DataFolder>();
  if (!folder) return error = "there is no data folder on this platform", false;
  return folder->write_replacing(name, info, error);
}

bool GifNet::cached_copy_decodes(const std::vector<std::uint8_t>& bytes, std::string& error) {
  if (!engine::looks_like_gif(bytes)) return error = "it is not a GIF file", false;
  auto* decoder = engine().service<engine::GifDecoder>();
  if (!decoder) return true;  // nothing can tell here; the players judge it when shown
  engine::GifImage probe;
  return decoder->decode(bytes, PromoSettings::get(engine().content_root()).gif, probe, error);
}

std::shared_ptr<const IronGifInfo> GifNet::GetGifInfo(int id) const {
  if (_gifs.empty()) return nullptr;
  if (id < 0 || static_cast<std::size_t>(id) >= _gifs.size()) return _gifs[0];
  return _gifs[static_cast<std::size_t>(id)];
}

engine::Sequence GifNet::DownloadImgAndGif(IronGifInfo iron, bool /*isGif*/) {
  engine::Engine& eng = engine();
  const PromoSettings& settings = PromoSettings::get(eng.content_root());
  const std::string shown = printable(iron.Img);
  const std::string refusal = cache_refusal(iron.Img);
  const bool storable = refusal.empty();
  if (!storable)
    engine::log_warning("promo: image \"" + shown + "\" is fetched but not cached: " + refusal);

  auto* folder = eng.service<engine::DataFolder>();
  std::optional<std::vector<std::uint8_t>> bytes;
  std::string error;
  bool store = storable;
  bool fetch = true;
  if (storable && folder->exists(iron.Img) && eng.prefs()->get_string(iron.Img) == iron.Md5) {
    engine::log_debug("promo: 本地" + shown);
    bytes = folder->read(iron.Img, settings.image.max_body_bytes, error);
    if (bytes && cached_copy_decodes(*bytes, error)) {
      store = false;
      fetch = false;
    } else {
      // A torn or damaged copy would be used as long as its version text matches, and the
      // tile would stay blank for good: it goes, and the image is fetched again.
      engine::log_warning("promo: the cached \"" + shown + "\" is damaged (" + error +
                          "); fetching it again");
      std::string why;
      if (!folder->remove(iron.Img, why))
        engine::log_error("promo: cannot delete the damaged \"" + shown + "\": " + why);
      bytes.reset();
      error.clear();
    }
  }
  auto* http = fetch ? eng.service<engine::HttpClient>() : nullptr;
  if (fetch && !http) {
    error = "there is no HTTP client on this platform";
  } else if (fetch) {
    engine::log_debug("promo: 网络" + shown);
    const std::string address = IronManager::DaruVozeUrl() + url_part(iron.Img);
    auto result = http->get(address, settings.image);
    const std::function<bool()> done = [result] { return result->done; };
    co_await engine::until(done);
    if (result->ok())
      bytes = result->body;
    else
      error = result->error;
  }
  // Only a GIF is kept: whatever else a server sends is never cached or shown.
  if (bytes && !engine::looks_like_gif(*bytes)) {
    error = "\"" + shown + "\" is not a GIF file";
    bytes.reset();
  }
  if (!bytes) {
    engine::log_error("promo: File load error.\n" + error);
    co_return;
  }
  if (store) {
    // Only a file that decodes within the caps is worth keeping; a broken one is still handed
    // to the players, which refuse it with their own log line.
    engine::GifImage probe;
    auto* decoder = eng.service<engine::GifDecoder>();
    if (decoder && !decoder->decode(*bytes, settings.gif, probe, error)) {
      engine::log_warning("promo: \"" + shown + "\" is not cached: " + error);
      store = false;
    }
  }
  if (store) {
    // The file first, the version text after: a stored text never describes older bytes.
    if (CreateModelFile(iron.Img, *bytes, error)) {
      if (eng.prefs()->set_string(iron.Img, iron.Md5))
        engine::log_debug("promo: 下载存放路径：" + folder->path_of(iron.Img));
    } else {
      engine::log_error("promo: cannot cache \"" + shown + "\": " + error);
    }
  }
  auto entry = std::make_shared<IronGifInfo>(std::move(iron));
  entry->GifImg = std::move(*bytes);
  engine::log_debug("promo: Gif下载完成，图片信息：" + std::to_string(entry->GifImg.size()) +
                    " bytes");
  _gifs.push_back(std::move(entry));
  if (--_gifNum == 0) GifCallBack.emit();
}
