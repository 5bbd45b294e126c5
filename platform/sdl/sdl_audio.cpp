#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/core/log.h"

namespace engine {
namespace {
// SDL_mixer keeps one device and one channel bank per process; a second backend would halt
// and free what the first one is playing.
bool g_device_taken = false;

// The tag of the one-shot channels, so that picking a free or the oldest one skips the loop's.
constexpr int kOneShotGroup = 1;

// The loudest of `bytes` of samples in the device's format, as a fraction of full scale; 1 for
// formats this does not read, so the mix is then shared out as if the clip were at full scale.
float peak_of(const Uint8* data, std::size_t bytes, Uint16 format) {
  if (format != AUDIO_S16SYS) return 1.0f;
  const auto* samples = reinterpret_cast<const Sint16*>(data);
  int peak = 0;
  for (std::size_t i = 0; i < bytes / 2; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
  return static_cast<float>(peak) / 32767.0f;
}

std::string sdl_error() {
  const char* e = SDL_GetError();
  return e && *e ? e : "unknown error";
}
}  // namespace

SdlMixerAudio::SdlMixerAudio(int frequency, int channels_out, unsigned short format)
    : frequency_(frequency), channels_out_(channels_out), format_(format) {
  g_device_taken = true;
}

SdlMixerAudio::~SdlMixerAudio() {
  // Channels read the chunks' samples while they play: silence them before freeing.
  Mix_HaltChannel(-1);
  for (Mix_Chunk* chunk : chunks_) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_device_taken = false;
}

std::shared_ptr<AudioClip> SdlMixerAudio::load_clip(const std::string& name,
                                                    const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    log_warning("audio: cannot load clip '" + name + "': no file " + path);
    return nullptr;
  }
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) {
    log_warning("audio: cannot load clip '" + name + "' from " + path + ": " + sdl_error());
    return nullptr;
  }
  return adopt(name, chunk, peak_of(chunk->abuf, chunk->alen, format_));
}

// Mono 16-bit samples through SDL's stream converter into a buffer in the device's format,
// which then becomes the chunk's own (SDL_mixer frees it with the chunk).
class SdlClipUpload final : public ClipUpload {
 public:
  SdlClipUpload(SdlMixerAudio& audio, std::string name, std::vector<std::int16_t> samples, int rate,
                SDL_AudioStream* stream)
      : audio_(audio), name_(std::move(name)), samples_(std::move(samples)), stream_(stream) {
    const int bytes_per_frame =
        audio.channels_out_ * static_cast<int>(SDL_AUDIO_BITSIZE(audio.format_) / 8);
    const auto frames_out = static_cast<std::size_t>(
        std::llround(static_cast<double>(samples_.size()) * audio.frequency_ / rate));
    exact_length_ = frames_out * static_cast<std::size_t>(bytes_per_frame);
    // Room for the whole clip and the silence after it from the start, so that the slices
    // never move it.
    capacity_ = exact_length_ + exact_length_ / 64 + 65536;
    out_ = static_cast<Uint8*>(SDL_malloc(capacity_));
    if (!out_) failed_ = true;
  }
  ~SdlClipUpload() override {
    SDL_FreeAudioStream(stream_);
    SDL_free(out_);
  }
  SdlClipUpload(const SdlClipUpload&) = delete;
  SdlClipUpload& operator=(const SdlClipUpload&) = delete;

  bool advance(std::size_t frames) override {
    if (failed_ || next_ == samples_.size()) return true;
    const std::size_t n = std::min(frames, samples_.size() - next_);
    if (SDL_AudioStreamPut(stream_, samples_.data() + next_, static_cast<int>(n * 2)) != 0)
      return fail();
    next_ += n;
    if (next_ == samples_.size()) {
      // The converter holds back the last of its filter's reach until more comes, and its flush
      // does not always give that up: silence after the end pushes it out, and the clip is cut
      // to its exact length in finish(), so that a loop neither gaps nor jumps.
      static const std::int16_t silence[4096] = {};
      if (SDL_AudioStreamPut(stream_, silence, sizeof silence) != 0 ||
          SDL_AudioStreamFlush(stream_) != 0)
        return fail();
    }
    return drain() && next_ == samples_.size();
  }

  std::shared_ptr<AudioClip> finish() override {
    while (!advance(kFramesPerSlice)) {
    }
    if (failed_) {
      log_warning("audio: cannot make clip '" + name_ + "': " + error_);
      return nullptr;
    }
    if (length_ < exact_length_) {
      // Short of what the rate asks (never seen): the rest is silence, so the length still holds.
      SDL_memset(out_ + length_, 0, exact_length_ - length_);
    }
    length_ = exact_length_;
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(out_, static_cast<Uint32>(length_));
    if (!chunk) {
      log_warning("audio: cannot make clip '" + name_ + "': " + sdl_error());
      return nullptr;
    }
    chunk->allocated = 1;  // the buffer is the chunk's now
    out_ = nullptr;
    return audio_.adopt(name_, chunk, peak_);
  }

 private:
  static constexpr std::size_t kFramesPerSlice = std::size_t{1} << 16;

  bool fail() {
    failed_ = true;
    error_ = sdl_error();
    return true;
  }

  // Takes what the converter has ready.
  bool drain() {
    const int ready = SDL_AudioStreamAvailable(stream_);
    if (ready <= 0) return true;
    if (length_ + static_cast<std::size_t>(ready) > capacity_) {
      const std::size_t grown = std::max(capacity_ * 2, length_ + static_cast<std::size_t>(ready));
      auto* bigger = static_cast<Uint8*>(SDL_realloc(out_, grown));
      if (!bigger) return fail();
      out_ = bigger;
      capacity_ = grown;
    }
    const int got = SDL_AudioStreamGet(stream_, out_ + length_, ready);
    if (got < 0) return fail();
    peak_ = std::max(peak_, peak_of(out_ + length_, static_cast<std::size_t>(got), audio_.format_));
    length_ += static_cast<std::size_t>(got);
    return true;
  }

  SdlMixerAudio& audio_;
  std::string name_;
  std::vector<std::int16_t> samples_;
  SDL_AudioStream* stream_;
  Uint8* out_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;        // bytes converted
  std::size_t exact_length_ = 0;  // bytes the clip has at the device's rate
  std::size_t next_ = 0;          // samples handed to the converter
  float peak_ = 0.0f;
  bool failed_ = false;
  std::string error_ = "out of memory";
};

std::unique_ptr<ClipUpload> SdlMixerAudio::start_samples(const std::string& name,
                                                         std::vector<std::int16_t> samples,
                                                         int rate) {
  if (samples.empty() || rate <= 0) {
    log_warning("audio: clip '" + name + "' has no samples");
    return nullptr;
  }
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, 1, rate, format_,
                                               static_cast<Uint8>(channels_out_), frequency_);
  if (!stream) {
    log_warning("audio: cannot make clip '" + name + "': " + sdl_error());
    return nullptr;
  }
  return std::make_unique<SdlClipUpload>(*this, name, std::move(samples), rate, stream);
}

std::shared_ptr<AudioClip> SdlMixerAudio::load_samples(const std::string& name,
                                                       const std::vector<std::int16_t>& samples,
                                                       int rate) {
  std::unique_ptr<ClipUpload> upload = start_samples(name, samples, rate);
  return upload ? upload->finish() : nullptr;
}

void SdlMixerAudio::unload_clip(const AudioClip& clip) {
  if (clip.id < 0 || clip.id >= static_cast<int>(chunks_.size()) || !chunks_[clip.id]) return;
  if (loop_clip_ == clip.id) stop_loop();
  for (int ch = 0; ch < kChannels; ++ch)
    if (voices_[ch].clip == clip.id) {
      Mix_HaltChannel(ch);
      voices_[ch] = {};
    }
  Mix_FreeChunk(chunks_[clip.id]);
  // The slot stays so that other clips keep their ids; nothing plays from it again.
  chunks_[clip.id] = nullptr;
  peaks_[clip.id] = 0.0f;
}

std::shared_ptr<AudioClip> SdlMixerAudio::adopt(const std::string& name, Mix_Chunk* chunk,
                                                float peak) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->id = static_cast<int>(chunks_.size());
  // The chunk is already converted to the device format, so its byte count gives the length.
  const int bytes_per_frame = channels_out_ * static_cast<int>(SDL_AUDIO_BITSIZE(format_) / 8);
  clip->length =
      static_cast<double>(chunk->alen) / (static_cast<double>(frequency_) * bytes_per_frame);
  chunks_.push_back(chunk);
  peaks_.push_back(peak);
  return clip;
}

void SdlMixerAudio::play_one_shot(const AudioClip& clip, float volume) {
  if (clip.id < 0 || clip.id >= static_cast<int>(chunks_.size()) || !chunks_[clip.id]) {
    log_warning("audio: clip '" + clip.name + "' was not loaded by this device; not played");
    return;
  }
  if (!(volume > 0.0f)) return;  // silent (or NaN): nothing to hear, keep the channels free
  volume = std::min(volume, 1.0f);
  int copies = 0;
  for (int ch = 0; ch < kChannels; ++ch)
    if (voices_[ch].clip == clip.id && Mix_Playing(ch)) ++copies;
  if (copies >= kCopiesPerClip) return;
  int channel = Mix_GroupAvailable(kOneShotGroup);
  if (channel < 0)
    channel = Mix_GroupOldest(kOneShotGroup);  // all busy: the oldest sound is nearly over
  if (channel < 0 || channel >= kChannels) return;
  voices_[channel] = {clip.id, volume};
  // Worst case, every voice peaks in the same sample: share the ceiling out so that even then
  // the sum stays under it. Voices already sounding are turned down with the newcomer.
  float sum = 0.0f;
  for (int ch = 0; ch < kChannels; ++ch)
    if (ch == channel || (voices_[ch].clip >= 0 && Mix_Playing(ch)))
      sum += peaks_[voices_[ch].clip] * voices_[ch].volume;
  // The loop takes its share of the ceiling first; the one-shots split what is left.
  const float ceiling = std::max(kMixCeiling - loop_level_, 0.05f);
  const float gain = sum > ceiling ? ceiling / sum : 1.0f;
  for (int ch = 0; ch < kChannels; ++ch) {
    if (ch != channel && !(voices_[ch].clip >= 0 && Mix_Playing(ch))) continue;
    // Rounded down: the steps of 1/128 must not lift the sum over the ceiling.
    const float level = voices_[ch].volume * gain * static_cast<float>(MIX_MAX_VOLUME);
    Mix_Volume(ch, std::max(1, static_cast<int>(std::floor(level))));
  }
  if (Mix_PlayChannel(channel, chunks_[clip.id], 0) < 0)
    log_warning("audio: cannot play '" + clip.name + "': " + sdl_error());
}

void SdlMixerAudio::play_loop(const AudioClip& clip, float volume) {
  if (clip.id < 0 || clip.id >= static_cast<int>(chunks_.size()) || !chunks_[clip.id]) {
    log_warning("audio: clip '" + clip.name + "' was not loaded by this device; not looped");
    return;
  }
  stop_loop();
  if (!(volume > 0.0f)) return;
  volume = std::min(volume, 1.0f);
  // Kept under half the ceiling so the one-shots over it are still heard clearly.
  volume = std::min(volume, 0.5f * kMixCeiling / std::max(peaks_[clip.id], 1e-3f));
  const int level = std::max(1, static_cast<int>(std::floor(volume * MIX_MAX_VOLUME)));
  Mix_Volume(kLoopChannel, level);
  if (Mix_PlayChannel(kLoopChannel, chunks_[clip.id], -1) < 0) {
    log_warning("audio: cannot loop '" + clip.name + "': " + sdl_error());
    return;
  }
  loop_level_ = peaks_[clip.id] * static_cast<float>(level) / static_cast<float>(MIX_MAX_VOLUME);
  loop_clip_ = clip.id;
}

void SdlMixerAudio::stop_loop() {
  Mix_HaltChannel(kLoopChannel);
  loop_level_ = 0.0f;
  loop_clip_ = -1;
}

bool SdlMixerAudio::looping() const { return Mix_Playing(kLoopChannel) != 0; }

int SdlMixerAudio::playing_count() const {
  int playing = 0;
  for (int ch = 0; ch < kChannels; ++ch) playing += Mix_Playing(ch) ? 1 : 0;
  return playing;
}

std::unique_ptr<AudioBackend> open_sdl_audio() {
  if (g_device_taken) {
    log_warning("audio: the sound device is already open; a second backend stays silent");
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_info("audio: no sound device (" + sdl_error() + "); running silent");
    return nullptr;
  }
  // 44.1 kHz matches the clips, so loading needs no resampling; 1024 frames is ~23 ms of
  // latency, short enough for a tap to feel instant.
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log_info("audio: cannot open the sound device (" + sdl_error() + "); running silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // A cut-off clip file fails to load, with its own log line, instead of playing chopped: a
  // broken content build gets noticed. SDL_WAVE_TRUNCATION in the environment still wins.
  SDL_SetHintWithPriority(SDL_HINT_WAVE_TRUNCATION, "strict", SDL_HINT_DEFAULT);
  int frequency = 0;
  int channels_out = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels_out);
  Mix_AllocateChannels(SdlMixerAudio::kChannels + 1);
  Mix_GroupChannels(0, SdlMixerAudio::kChannels - 1, kOneShotGroup);
  const char* driver = SDL_GetCurrentAudioDriver();
  log_info("audio: opened '" + std::string(driver ? driver : "?") + "' at " +
           std::to_string(frequency) + " Hz, " + std::to_string(channels_out) + " channels out, " +
           std::to_string(SdlMixerAudio::kChannels) + " voices");
  return std::unique_ptr<AudioBackend>(new SdlMixerAudio(frequency, channels_out, format));
}

}  // namespace engine
