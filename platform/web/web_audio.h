#pragma once
// Sound in the browser through Web Audio: each clip's WAV bytes are decoded by the browser once,
// and each one-shot is its own buffer source, so that sounds overlap. Browsers keep the sound
// off until the player first touches the page; the page resumes it then (web/index.html).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace engine {

class WebAudio : public AudioBackend {
 public:
  std::shared_ptr<AudioClip> load_clip(const std::string& name, const std::string& path) override;
  std::shared_ptr<AudioClip> load_samples(const std::string& name,
                                          const std::vector<std::int16_t>& samples,
                                          int rate) override;
  void unload_clip(const AudioClip& clip) override;
  void play_one_shot(const AudioClip& clip, float volume) override;
  void play_loop(const AudioClip& clip, float volume) override;
  void stop_loop() override;

 private:
  std::shared_ptr<AudioClip> decode(const std::string& name, const std::string& wav);
  int next_id_ = 0;
};

/// nullptr with an "audio:" line when the browser has no Web Audio: the game then runs silent.
std::unique_ptr<AudioBackend> open_web_audio();

/// Length in seconds of a PCM WAV file's samples, from its header; 0 when it is not one.
double wav_seconds(const std::string& bytes);

}  // namespace engine
