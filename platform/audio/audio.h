#pragma once
// Sound by clip: a backend plays one-shots that overlap; AudioSource is the component a game
// object plays them on. With no sound card the backend stays silent instead of failing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/game_object.h"

namespace engine {

/// A loaded sound; the backend keeps its samples. `length` in seconds.
struct AudioClip {
  std::string name;
  int id = -1;
  double length = 0.0;
};

/// A clip made a slice at a time: converting a minute of music to the device's format in one go
/// stalls a frame for a tenth of a second.
class ClipUpload {
 public:
  virtual ~ClipUpload() = default;
  /// Converts up to `frames` more of the samples; true once all of them are. It may run on a
  /// worker thread, while nothing else touches the upload; the rest belongs to the frame's thread.
  virtual bool advance(std::size_t frames) = 0;
  /// The clip, once advance() said true (earlier: what is left is converted first); nullptr
  /// and a log line when it cannot be made. Call once.
  virtual std::shared_ptr<AudioClip> finish() = 0;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// Loads a WAV file under `name`; nullptr (and a log line) when it cannot be read.
  virtual std::shared_ptr<AudioClip> load_clip(const std::string& name,
                                               const std::string& path) = 0;
  /// Makes a clip of mono 16-bit `samples` at `rate` Hz (music rendered from a score); nullptr
  /// (and a log line) when the backend cannot take them.
  virtual std::shared_ptr<AudioClip> load_samples(const std::string& name,
                                                  const std::vector<std::int16_t>& samples,
                                                  int rate) = 0;
  /// Starts making a clip of mono 16-bit `samples` at `rate` Hz over several advance() calls;
  /// nullptr (and a log line) when the backend cannot take them. The default makes the clip in
  /// one go in finish(), for a backend where that costs little.
  virtual std::unique_ptr<ClipUpload> start_samples(const std::string& name,
                                                    std::vector<std::int16_t> samples, int rate);
  /// Gives back the clip's samples (stopping it first); the clip then plays nothing.
  virtual void unload_clip(const AudioClip& clip) = 0;
  /// Plays the clip once on top of whatever is playing. volume 0..1.
  virtual void play_one_shot(const AudioClip& clip, float volume) = 0;
  /// Plays the clip over and over behind the one-shots until stop_loop(), replacing any loop
  /// already sounding. volume 0..1.
  virtual void play_loop(const AudioClip& clip, float volume) = 0;
  /// Silences the loop; nothing when none is sounding.
  virtual void stop_loop() = 0;
};

/// In-process backend for tests and headless runs: remembers what was played, in order. A
/// headless session may play for hours, so only the latest `kKept` names are kept.
class RecordingAudio : public AudioBackend {
 public:
  static constexpr std::size_t kKept = 4096;
  // Room for all that is kept, so that a sound played mid-run allocates nothing.
  RecordingAudio() { played.reserve(kKept); }
  std::shared_ptr<AudioClip> load_clip(const std::string& name, const std::string& path) override;
  std::shared_ptr<AudioClip> load_samples(const std::string& name,
                                          const std::vector<std::int16_t>& samples,
                                          int rate) override;
  void unload_clip(const AudioClip& clip) override { unloaded.push_back(clip.name); }
  void play_one_shot(const AudioClip& clip, float volume) override {
    if (played.size() >= kKept)
      played.erase(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(kKept / 2));
    played.push_back(clip.name);
    ++total_played;
    (void)volume;
  }
  void play_loop(const AudioClip& clip, float volume) override {
    looping = clip.name;
    ++loops_started;
    (void)volume;
  }
  void stop_loop() override { looping.clear(); }
  /// The latest names played, oldest first.
  std::vector<std::string> played;
  /// Every one-shot since the start, kept or not.
  std::size_t total_played = 0;
  /// The clip looping now; empty when none is.
  std::string looping;
  /// Loops started since the start (a restart of the same loop counts too).
  std::size_t loops_started = 0;
  /// Names of the clips given back, in order.
  std::vector<std::string> unloaded;
};

/// The component sounds are played on (the swarm's, the main screen's, ...).
class AudioSource : public Component {
 public:
  void play_one_shot(const AudioClip& clip, float volume = 1.0f);
  float volume = 1.0f;
};

}  // namespace engine
