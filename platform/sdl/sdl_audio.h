#pragma once
// The sound backend on SDL2_mixer: one-shots mixed on a bank of channels so that a coin chime
// does not cut off the collision under it. One of these exists per process (SDL_mixer's
// device and channels are process-wide).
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

  ~SdlMixerAudio() override;
  SdlMixerAudio(const SdlMixerAudio&) = delete;
  SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

  std::shared_ptr<AudioClip> load_clip(const std::string& name, const std::string& path) override;
  void play_one_shot(const AudioClip& clip, float volume) override;

  /// Channels sounding right now (for tests and the debug overlay).
  int playing_count() const;
  /// Output rate the device was opened with, Hz.
  int frequency() const { return frequency_; }

 private:
  // Made only by open_sdl_audio(), which opens the device first and hands over its ownership.
  friend std::unique_ptr<AudioBackend> open_sdl_audio();
  SdlMixerAudio(int frequency, int channels_out, unsigned short format);

  int frequency_;
  int channels_out_;
  unsigned short format_;
  std::vector<Mix_Chunk*> chunks_;  // owned; index = AudioClip::id
};

/// Opens the sound device (SDL audio subsystem + SDL_mixer). nullptr with an "audio:" log line
/// when there is no usable device, e.g. a machine with no sound card: the game then runs silent.
/// SDL_AUDIODRIVER=dummy gives a device that consumes samples in real time with no card.
std::unique_ptr<AudioBackend> open_sdl_audio();

}  // namespace engine
