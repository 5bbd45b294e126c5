#pragma once
// The process-wide owner of the player record, the skin table, the upgrade cost table and the
// sound clips by name. Lives on the start scene's "Holder" object and survives every load.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/player_data.h"
#include "platform/audio/audio.h"
#include "platform/audio/score.h"
#include "platform/core/background_job.h"
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class SkinData;

class Holder : public engine::Component {
 public:
  /// Coins for the upgrades from levels 1 to 10.
  static constexpr std::array<std::int32_t, 10> kUpgradeConsume = {150,  500,  1250, 2000,  3200,
                                                                   4500, 7200, 8000, 10000, 12500};

  static Holder* instance;
  /// The player record of the live holder, or nullptr before the holder exists.
  static PlayerData* record() { return instance ? &instance->player_data : nullptr; }

  PlayerData player_data;
  engine::Ref<SkinData> skindata;
  /// Number of level maps; the next-map index wraps to 0 when it reaches it.
  std::int32_t all_ = 1;
  /// Playback speed of the skins' show animation.
  float show_speed = 1.0f;
  /// The review prompt was already asked for in this process (never saved).
  bool show = false;
  /// Content file listing the clips: [{"name", "file"}] for a WAV file, [{"name", "score"}] for
  /// a piece of music kept as a score; paths relative to the list's folder.
  std::string clip_list = "audio/clips.json";
  std::vector<std::shared_ptr<engine::AudioClip>> clips;
  std::map<std::string, std::shared_ptr<engine::AudioClip>> m_clip;
  std::array<std::int32_t, 10> upgrade_consume = kUpgradeConsume;

  /// The clip registered under `clip_name`, or nullptr.
  const engine::AudioClip* get_audio_clip(const std::string& clip_name) const;

  /// The one rule every sound by name follows: nothing while the record's sound is off or when
  /// no clip has the name, else a one-shot on the caller's own source.
  static void play_by_name(engine::AudioSource* source, const std::string& name);

  /// The piece looped behind the game until a map's theme asks for its own.
  static constexpr const char* kMusicClip = "music_meadow";
  /// Work of a score rendered a frame (engine::ScoreRendering counts it in samples), about two
  /// milliseconds on a desktop: a minute of music is made in about a second, in frames that keep
  /// their time on a phone too. With worker threads it is made beside the frames, in slices of
  /// this size.
  static constexpr std::size_t kMusicWorkPerFrame = std::size_t{1} << 20;
  /// Samples of a rendered score handed to the sound device a frame: converting a minute to the
  /// device's rate and channels takes a tenth of a second, spread this way over about a second
  /// (beside the frames, in slices of this size, with worker threads).
  static constexpr std::size_t kUploadFramesPerFrame = 16384;
  /// Loops the wanted piece while the record's music is on, else stops it; the sound setting
  /// governs the effects only. Called at start and whenever the music setting flips. The piece
  /// already sounding goes on uninterrupted.
  void update_music();
  /// Makes `name` the piece to loop (a clip or score of the list) and follows the music setting.
  /// A score is rendered when first wanted, over the next frames (the loop starts when it is
  /// whole); the piece it replaces gives its samples back.
  void play_music(const std::string& name);
  /// Renders score `name` ahead, over the next frames, while the piece playing goes on: the next
  /// map's theme asks for it while a result screen stands, and its loop then starts at once.
  /// The piece playing and this one are kept, no other; a piece of the list that is no score,
  /// one already rendered or rendering, or the one wanted now is left as it is.
  void prepare_music(const std::string& name);
  /// A score, the piece wanted now or the one prepared ahead, is still being rendered or handed
  /// to the sound device.
  bool music_pending() const;
  /// The piece wanted now.
  const std::string& music() const { return music_; }

  void awake() override;
  void update() override;
  void on_destroy() override;
  /// Refuses a holder whose map count names no map ("all_" of 0 would replay map 0 for ever)
  /// or whose upgrade prices are negative.
  std::string check_layout() const override;

 private:
  void load_clips();
  /// The clip of a score entry; nullptr while it is still rendering (which this starts).
  const engine::AudioClip* score_clip(const std::string& name);
  /// Gives back the samples, and stops the rendering, of every score but `keep` and `also`.
  void drop_scores_but(const std::string& keep, const std::string& also);
  /// Starts rendering score entry `name` (it has neither clip nor rendering).
  void start_rendering(const std::string& name);
  /// The piece prepare_music() renders ahead; empty when none.
  std::string ahead_;

  std::string music_ = kMusicClip;
  /// Score entries of the list by name: their file, and their clip once rendered.
  struct ScoreEntry {
    std::string path;
    std::shared_ptr<engine::AudioClip> clip;
    // The job's: the rendering, then the piece's 16-bit samples and rate; after them the
    // hand-over to the sound device. None of them is touched elsewhere while a job runs.
    std::unique_ptr<engine::ScoreRendering> rendering;
    std::vector<std::int16_t> pcm;
    int rate = 0;
    std::unique_ptr<engine::ClipUpload> upload;  // after the rendering, before the clip
    // Makes the samples, then hands them over. Declared after what it works on, so that it
    // stops first.
    std::unique_ptr<engine::BackgroundJob> job;
    bool busy() const { return job || upload; }
  };
  std::map<std::string, ScoreEntry> scores_;
  /// The piece the backend is looping now; empty when none.
  std::string looping_;
};

}  // namespace KestrelQuiverfall
