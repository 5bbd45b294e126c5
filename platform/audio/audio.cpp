#include "platform/audio/audio.h"

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace engine {

std::shared_ptr<AudioClip> RecordingAudio::load_clip(const std::string& name,
                                                     const std::string& path) {
  if (!std::filesystem::exists(path)) {
    log_warning("audio: no clip file " + path);
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->id = static_cast<int>(played.size());
  return clip;
}

std::shared_ptr<AudioClip> RecordingAudio::load_samples(const std::string& name,
                                                        const std::vector<std::int16_t>& samples,
                                                        int rate) {
  if (samples.empty() || rate <= 0) {
    log_warning("audio: clip '" + name + "' has no samples");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->id = static_cast<int>(played.size());
  clip->length = static_cast<double>(samples.size()) / rate;
  return clip;
}

void AudioSource::play_one_shot(const AudioClip& clip, float v) {
  if (AudioBackend* audio = engine().audio()) audio->play_one_shot(clip, v * volume);
}

}  // namespace engine
