#pragma once
// The sound backend on SDL2_mixer: one-shots mixed on a bank of channels so that a coin chime
// does not cut off the collision under it. One of these exists per process (SDL_mixer's
// device and channels are process-wide).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

struct Mix_Chunk;

namespace engine {

class SdlMixerAudio : public AudioBackend {
 public:
  /// Channels mixed at once; a one-shot played when all are busy replaces the oldest.
  static constexpr int kChannels = 16;
  /// Copies of one clip sounding at once. A fight plays one hit per arrow in the same frame;
  /// beyond a few copies they only add loudness, so later ones are dropped.
  static constexpr int kCopiesPerClip = 3;
  /// The mix never goes above this fraction of full scale (-1 dBFS): each start shares it out
  /// among the voices sounding, by the peaks of their clips.
  static constexpr float kMixCeiling = 0.89f;
  /// The channel after the one-shots' bank, kept for the loop so no one-shot takes it.
  static constexpr int kLoopChannel = kChannels;

  ~SdlMixerAudio() override;
  SdlMixerAudio(const SdlMixerAudio&) = delete;
  SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

  std::shared_ptr<AudioClip> load_clip(const std::string& name, const std::string& path) override;
  std::shared_ptr<AudioClip> load_samples(const std::string& name,
                                          const std::vector<std::int16_t>& samples,
                                          int rate) override;
  /// Converts rate and channels through SDL's stream converter, a slice per advance().
  std::unique_ptr<ClipUpload> start_samples(const std::string& name,
                                            std::vector<std::int16_t> samples, int rate) override;
  void unload_clip(const AudioClip& clip) override;
  void play_one_shot(const AudioClip& clip, float volume) override;
  void play_loop(const AudioClip& clip, float volume) override;
  void stop_loop() override;

  /// One-shot channels sounding right now (for tests and the debug overlay); the loop is not
  /// counted.
  int playing_count() const;
  /// Whether the loop is sounding.
  bool looping() const;
  /// Output rate the device was opened with, Hz.
  int frequency() const { return frequency_; }

 private:
  // Made only by open_sdl_audio(), which opens the device first and hands over its ownership.
  friend std::unique_ptr<AudioBackend> open_sdl_audio();
  friend class SdlClipUpload;
  SdlMixerAudio(int frequency, int channels_out, unsigned short format);
  /// Takes the chunk (in the device's format) as a clip; `peak` of its samples, full scale 1.
  std::shared_ptr<AudioClip> adopt(const std::string& name, Mix_Chunk* chunk, float peak);
  int loop_clip_ = -1;  // the clip on the loop channel; -1 when none

  int frequency_;
  int channels_out_;
  unsigned short format_;
  std::vector<Mix_Chunk*> chunks_;  // owned; index = AudioClip::id
  std::vector<float> peaks_;        // per chunk, fraction of full scale
  struct Voice {
    int clip = -1;
    float volume = 0.0f;
  };
  std::vector<Voice> voices_ = std::vector<Voice>(kChannels);  // per channel, the last start
  float loop_level_ = 0.0f;  // peak of the loop as heard, fraction of full scale; 0 when none
};

/// Opens the sound device (SDL audio subsystem + SDL_mixer). nullptr with an "audio:" log line
/// when there is no usable device, e.g. a machine with no sound card: the game then runs silent.
/// SDL_AUDIODRIVER=dummy gives a device that consumes samples in real time with no card.
std::unique_ptr<AudioBackend> open_sdl_audio();

}  // namespace engine
