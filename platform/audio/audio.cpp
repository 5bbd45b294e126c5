/*
 * Supplies the default clip upload, the recording backend's loading and the component that plays
 * one-shots. An upload from start_samples() only holds the samples until finish() passes them to
 * the same backend's load_samples(). AudioSource scales the volume and forwards to the engine's
 * backend.
 */
#include "platform/audio/audio.h"

#include <filesystem>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace engine {
namespace {
class OneGoUpload final : public ClipUpload {
 public:
  OneGoUpload(AudioBackend& audio, std::string name, std::vector<std::int16_t> samples, int rate)
      : audio_(audio), name_(std::move(name)), samples_(std::move(samples)), rate_(rate) {}
  // Nothing is converted in slices, so the upload is ready at once and the whole cost falls in
  // finish().
  bool advance(std::size_t) override { return true; }
  std::shared_ptr<AudioClip> finish() override {
    return audio_.load_samples(name_, samples_, rate_);
  }

 private:
  // A reference, so the backend must outlive the upload.
  AudioBackend& audio_;
  std::string name_;
  std::vector<std::int16_t> samples_;
  int rate_;
};
}  // namespace

std::unique_ptr<ClipUpload> AudioBackend::start_samples(const std::string& name,
                                                        std::vector<std::int16_t> samples,
                                                        int rate) {
  // Never null here: unusable samples show only when finish() returns what load_samples() gave.
  return std::make_unique<OneGoUpload>(*this, name, std::move(samples), rate);
}

std::shared_ptr<AudioClip> RecordingAudio::load_clip(const std::string& name,
                                                     const std::string& path) {
  // Only the file's existence is checked; it is not read, so the clip's length stays 0.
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
  // Also keeps the division below from a zero rate.
  if (samples.empty() || rate <= 0) {
    log_warning("audio: clip '" + name + "' has no samples");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->id = static_cast<int>(played.size());
  // Mono, so one sample is one frame: 22050 samples at 44100 Hz last 0.5 seconds.
  clip->length = static_cast<double>(samples.size()) / rate;
  return clip;
}

void AudioSource::play_one_shot(const AudioClip& clip, float v) {
  // The two volumes multiply, 0.5 on a source at 0.8 giving 0.4; without a backend the call does
  // nothing.
  if (AudioBackend* audio = engine().audio()) audio->play_one_shot(clip, v * volume);
}

}  // namespace engine
