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

void Holder::update_music() {
  engine::AudioBackend* audio = engine().audio();
  if (!audio) return;
  if (!player_data.music_state) {
    audio->stop_loop();
    looping_.clear();
    return;
  }
  if (looping_ == music_) return;
  const engine::AudioClip* clip = get_audio_clip(music_);
  if (!clip) clip = score_clip(music_);
  if (!clip) {
    // Nothing to hear yet (the piece is rendering) or at all: the old piece does not play on.
    audio->stop_loop();
    looping_.clear();
    return;
  }
  audio->play_loop(*clip, kMusicVolume);
  looping_ = music_;
  // A piece rendered ahead is now the one heard: the one before gives its samples back.
  if (ahead_ == music_) {
    ahead_.clear();
    drop_scores_but(music_, std::string());
  }
}

void Holder::play_music(const std::string& name) {
  if (name.empty() || name == music_) return update_music();
  music_ = name;
  update_music();
}

const engine::AudioClip* Holder::score_clip(const std::string& name) {
  auto it = scores_.find(name);
  engine::AudioBackend* audio = engine().audio();
  if (it == scores_.end() || !audio) return nullptr;
  ScoreEntry& entry = it->second;
  if (entry.clip || entry.busy()) return entry.clip.get();
  // A rendered minute is megabytes once the device has it: only one piece is kept.
  ahead_.clear();
  drop_scores_but(name, std::string());
  start_rendering(name);
  return nullptr;
}

void Holder::drop_scores_but(const std::string& keep, const std::string& also) {
  engine::AudioBackend* audio = engine().audio();
  for (auto& [other, e] : scores_) {
    if (other == keep || other == also) continue;
    if (e.clip) {
      if (looping_ == other) looping_.clear();
      if (audio) audio->unload_clip(*e.clip);
      e.clip.reset();
    }
    e.job.reset();
    e.rendering.reset();
    e.pcm = {};
    e.upload.reset();
  }
}

void Holder::start_rendering(const std::string& name) {
  ScoreEntry& entry = scores_.at(name);
  std::optional<engine::Score> score = engine::read_score_file(name, entry.path);
  if (!score) return;
  entry.rendering = std::make_unique<engine::ScoreRendering>(std::move(*score));
  // A map keeps its entries where they are, so the job may hold on to this one.
  auto make = [&entry](std::size_t work) {
    if (!entry.rendering->done()) {
      if (entry.rendering->advance(work)) {
        entry.rate = entry.rendering->rate();
        entry.pcm = entry.rendering->take_pcm16();
      }
      return false;
    }
    // The rendering's room is given back in a step of its own, by the job: unmapping a minute
    // of samples takes 1.5-3 ms.
    entry.rendering.reset();
    return true;
  };
  entry.job =
      std::make_unique<engine::BackgroundJob>(make, kMusicWorkPerFrame, engine().worker_threads());
}

void Holder::prepare_music(const std::string& name) {
  auto it = scores_.find(name);
  if (it == scores_.end() || name == music_ || !engine().audio() || !player_data.music_state)
    return;
  if (it->second.clip || it->second.busy()) return;
  // The piece heard now plays on; one rendered ahead before (for a map not played) goes.
  drop_scores_but(name, looping_);
  ahead_ = name;
  start_rendering(name);
}

bool Holder::music_pending() const {
  for (const std::string* name : {&music_, &ahead_})
    if (auto it = scores_.find(*name); it != scores_.end() && it->second.busy()) return true;
  return false;
}

void Holder::update() {
  // The piece wanted now first, else the one rendered ahead.
  auto it = scores_.find(music_);
  if (it == scores_.end() || !it->second.busy()) it = scores_.find(ahead_);
  if (it == scores_.end() || !it->second.busy()) return;
  ScoreEntry& entry = it->second;
  engine::AudioBackend* audio = engine().audio();
  if (!entry.job || !entry.job->poll()) return;
  entry.job.reset();
  if (entry.upload) {
    // Handed over: the clip is made here, on the frame's thread.
    entry.clip = entry.upload->finish();
    entry.upload.reset();
    if (it->first == music_) update_music();
    return;
  }
  // Made: handed over to the device by the next job.
  if (audio) entry.upload = audio->start_samples(it->first, std::move(entry.pcm), entry.rate);
  entry.pcm = {};
  if (!entry.upload) return;
  entry.job = std::make_unique<engine::BackgroundJob>(
      [upload = entry.upload.get()](std::size_t frames) { return upload->advance(frames); },
      kUploadFramesPerFrame, engine().worker_threads());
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
  if (engine::AudioBackend* audio = engine().audio()) {
    audio->stop_loop();
    for (auto& [name, entry] : scores_)
      if (entry.clip) audio->unload_clip(*entry.clip);
  }
  scores_.clear();
  instance = nullptr;
}

void Holder::load_clips() {
  clips.clear();
  m_clip.clear();
  scores_.clear();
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
    const char* kind = e.is_object() && e.contains("score") ? "score" : "file";
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains(kind) ||
        !e[kind].is_string()) {
      engine::log_error("audio: clip list " + path + ": entry " + std::to_string(i) +
                        " needs a \"name\" and a \"file\" (or \"score\") text");
      continue;
    }
    const std::string name = e["name"].get<std::string>();
    const std::filesystem::path file = e[kind].get<std::string>();
    // The list names files beside it; anything reaching outside the content is refused.
    bool escapes = file.is_absolute() || file.empty();
    for (const auto& part : file) escapes = escapes || part == "..";
    if (escapes) {
      engine::log_error("audio: clip list " + path + ": clip '" + name +
                        "' must name a file inside its folder");
      continue;
    }
    if (kind == std::string("score")) {
      // Rendered when first wanted: a minute of samples per map theme is not all needed at once.
      if (m_clip.count(name) ||
          !scores_.emplace(name, ScoreEntry{(folder / file).string(), {}, {}}).second)
        engine::log_warning("audio: clip list " + path + " names '" + name +
                            "' twice; the first one plays");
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
