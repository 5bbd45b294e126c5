#include "data/holder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/const_app.h"
#include "data/skin_data.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"

namespace KestrelQuiverfall {
namespace {
// Music sits under the one-shots: a tap or a coin must be heard over it.
constexpr float kMusicVolume = 0.45f;
}  // namespace

Holder* Holder::instance = nullptr;

void Holder::awake() {
  if (instance && instance != this) {
    // The start scene loaded again: the surviving holder keeps the one record of the process.
    engine::log_debug("data: a Holder already exists; the new one goes");
    world().destroy(game_object());
    return;
  }
  instance = this;
  ConstApp::ensure_loaded(engine().content_root());
  load_clips();
  world().dont_destroy_on_load(game_object());

  if (skindata) skindata->load_table();
  player_data.bind_store(engine().prefs());
  // Keys missing from a stored text fall back to these, and an unreadable text leaves the
  // player with a whole, playable record instead of an empty one.
  player_data.set_first_time_values();
  player_data.load_from_pref();
  if (all_ > 0 && (player_data.realy_level >= all_)) {
    engine::log_warning("data: saved realy_level " + std::to_string(player_data.realy_level) +
                        " names no map of " + std::to_string(all_) + "; playing map 0");
    player_data.realy_level = 0;
  }
  update_music();
}

void Holder::update_music() const {
  engine::AudioBackend* audio = engine().audio();
  if (!audio) return;
  const engine::AudioClip* clip = get_audio_clip(kMusicClip);
  if (clip && player_data.music_state && player_data.sound_state)
    audio->play_loop(*clip, kMusicVolume);
  else
    audio->stop_loop();
}

std::string Holder::check_layout() const {
  constexpr std::int32_t kMaxMaps = 10000;
  if (all_ < 1 || all_ > kMaxMaps)
    return "Holder all_ " + std::to_string(all_) + " must count the level maps (1.." +
           std::to_string(kMaxMaps) + ")";
  for (std::int32_t i = 0; i < all_; ++i) {
    const std::string map = "Quiverfall/Prefabs/map/Map_" + std::to_string(i);
    if (!engine().templates().exists(map))
      return "Holder all_ " + std::to_string(all_) + " counts map " + std::to_string(i) +
             ", but there is no " + engine().templates().file_of(map);
  }
  for (std::int32_t cost : upgrade_consume)
    if (cost < 0) return "Holder upgrade_consume holds a negative price " + std::to_string(cost);
  return {};
}

void Holder::on_destroy() {
  if (instance != this) return;
  // The loop would outlive the record that asked for it.
  if (engine::AudioBackend* audio = engine().audio()) audio->stop_loop();
  instance = nullptr;
}

void Holder::load_clips() {
  clips.clear();
  m_clip.clear();
  engine::AudioBackend* audio = engine().audio();
  if (!audio || clip_list.empty()) return;
  const std::string path = engine().content_path(clip_list);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::log_error("audio: cannot open the clip list " + path);
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json list = nlohmann::json::parse(text.str(), nullptr, false);
  if (list.is_discarded() || !list.is_array()) {
    engine::log_error("audio: clip list " + path + " must be a JSON array of {\"name\", \"file\"}");
    return;
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& e = list[i];
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") ||
        !e["file"].is_string()) {
      engine::log_error("audio: clip list " + path + ": entry " + std::to_string(i) +
                        " needs a \"name\" and a \"file\" text");
      continue;
    }
    const std::string name = e["name"].get<std::string>();
    const std::filesystem::path file = e["file"].get<std::string>();
    // The list names files beside it; anything reaching outside the content is refused.
    bool escapes = file.is_absolute() || file.empty();
    for (const auto& part : file) escapes = escapes || part == "..";
    if (escapes) {
      engine::log_error("audio: clip list " + path + ": clip '" + name +
                        "' must name a file inside its folder");
      continue;
    }
    std::shared_ptr<engine::AudioClip> clip = audio->load_clip(name, (folder / file).string());
    if (!clip) continue;  // the backend said why
    clips.push_back(clip);
    if (!m_clip.emplace(clip->name, clip).second)
      engine::log_warning("audio: clip list " + path + " names '" + clip->name +
                          "' twice; the first one plays");
  }
}

const engine::AudioClip* Holder::get_audio_clip(const std::string& clip_name) const {
  auto it = m_clip.find(clip_name);
  return it == m_clip.end() ? nullptr : it->second.get();
}

void Holder::play_by_name(engine::AudioSource* source, const std::string& name) {
  const Holder* holder = instance;
  if (!holder || !holder->player_data.sound_state || !source) return;
  if (const engine::AudioClip* clip = holder->get_audio_clip(name)) source->play_one_shot(*clip);
}

}  // namespace KestrelQuiverfall
