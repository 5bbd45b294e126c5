/*
 * Plays clips through the browser's Web Audio. The C++ side checks WAV data and hands out ids; the
 * JavaScript side keeps one object on Module with the audio context, the decoded buffers by id,
 * the loop that is wanted and the source now playing it. Decoding is asynchronous, so a clip is
 * returned before its buffer exists: a one-shot asked for too early is dropped, while a loop is
 * remembered and started later. open_web_audio must succeed before clips are loaded, because
 * decoding needs that object.
 */
#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <cstdint>
#include <fstream>
#include <iterator>

#include "platform/audio/wav.h"
#include "platform/core/log.h"

// clang-format off
EM_JS(int, qf_audio_open, (), {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  if (Module.qfAudio) return 1;
  const audio = { context: new Context(), buffers: [], wanted: null, source: null };
  // The loop asked for starts once its clip is decoded and the page's sound is running, which
  // is only after the player's first touch.
  audio.startLoop = function() {
    const w = audio.wanted;
    const buffer = w && audio.buffers[w.id];
    // This runs after each decode, context state change and loop request, so it must do nothing
    // until everything is ready. The check on audio.source keeps a second loop from starting over
    // the first.
    if (!buffer || audio.source || audio.context.state !== "running") return;
    const source = audio.context.createBufferSource();
    source.buffer = buffer;
    source.loop = true;
    const gain = audio.context.createGain();
    gain.gain.value = w.volume;
    source.connect(gain).connect(audio.context.destination);
    source.start();
    audio.source = source;
  };
  audio.context.addEventListener("statechange", audio.startLoop);
  Module.qfAudio = audio;
  return 1;
});

// The bytes are copied out of the heap before the call returns: the caller's string may be gone by
// the time decoding ends, and decodeAudioData detaches the buffer it is given, which the program's
// own memory cannot allow.
EM_JS(void, qf_audio_decode, (int id, const std::uint8_t* bytes, int size), {
  const audio = Module.qfAudio;
  const copy = HEAPU8.slice(bytes, bytes + size).buffer;
  audio.context.decodeAudioData(copy).then(function(buffer) {
      audio.buffers[id] = buffer;
      audio.startLoop();
    },
    function() { console.warn("audio: the browser cannot decode clip " + id); });
});

// A clip still being downloaded (the music) is decoded when it comes; 0 when none is coming.
EM_JS(int, qf_audio_decode_late, (int id, const char* path), {
  const name = UTF8ToString(path);
  if (!Module.qfLate || !Module.qfLate.isLate(name)) return 0;
  Module.qfLate.whenHere(name, function(bytes) {
    // Runs when the download is done, perhaps long after the loop was asked for; startLoop then
    // picks up the waiting request. The slice gives the decoder a buffer of its own to detach.
    const audio = Module.qfAudio;
    audio.context.decodeAudioData(bytes.slice().buffer).then(function(buffer) {
        audio.buffers[id] = buffer;
        audio.startLoop();
      },
      function() { console.warn("audio: the browser cannot decode " + name); });
  });
  return 1;
});

// Clearing wanted as well as the source keeps a later state change from restarting the loop.
// Deleting the entry leaves a hole in the array, so other clips keep their ids.
EM_JS(void, qf_audio_forget, (int id), {
  const audio = Module.qfAudio;
  if (!audio) return;
  if (audio.wanted && audio.wanted.id === id) {
    if (audio.source) audio.source.stop();
    audio.source = null;
    audio.wanted = null;
  }
  delete audio.buffers[id];
});

// Each call makes a new source, since a source node can start only once; the same clip may
// therefore overlap itself. A sound started on a suspended context would be heard late, on resume,
// so it is skipped.
EM_JS(void, qf_audio_play, (int id, float volume), {
  const audio = Module.qfAudio;
  const buffer = audio && audio.buffers[id];
  if (!buffer || audio.context.state !== "running") return;
  const source = audio.context.createBufferSource();
  source.buffer = buffer;
  const gain = audio.context.createGain();
  gain.gain.value = volume;
  source.connect(gain).connect(audio.context.destination);
  source.start();
});
// Replaces the current loop, restarting it even when the same id is asked for. A negative id
// leaves nothing wanted, which is how stop_loop silences it.
EM_JS(void, qf_audio_loop, (int id, float volume), {
  const audio = Module.qfAudio;
  if (!audio) return;
  if (audio.source) audio.source.stop();
  audio.source = null;
  audio.wanted = id >= 0 ? { id: id, volume: volume } : null;
  audio.startLoop();
});
// clang-format on

namespace engine {
namespace {

// Little-endian: bytes 44 AC 00 00 (hex) give 44100. The casts to unsigned char stop bytes above
// 7F from being sign-extended. The caller makes sure that four bytes are there.
std::uint32_t read_u32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

}  // namespace

// Walks the RIFF chunks and divides the data size by the byte rate: 176400 bytes at 88200 per
// second are 2.0 seconds. The result is 0 for anything else, including a data chunk that comes
// before any usable format chunk.
double wav_seconds(const std::string& b) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return 0.0;
  std::uint32_t byte_rate = 0;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = read_u32(b, at + 4);
    if (b.compare(at, 4, "fmt ") == 0 && size >= 16 && at + 8 + 16 <= b.size())
      byte_rate = read_u32(b, at + 8 + 8);
    if (b.compare(at, 4, "data") == 0)
      return byte_rate ? static_cast<double>(size) / static_cast<double>(byte_rate) : 0.0;
    // Chunks are padded to an even length that their size leaves out: a size of 5 moves on by 8 +
    // 5 + 1 = 14 bytes.
    at += 8 + static_cast<std::size_t>(size) + (size & 1);
  }
  return 0.0;
}

std::shared_ptr<AudioClip> WebAudio::load_clip(const std::string& name, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    // The id is only borrowed here; the counter moves on once a late download is confirmed, so a
    // missing file uses none up.
    clip->id = next_id_;
    // Its length is known only once it has come; until then the clip plays as silence.
    if (qf_audio_decode_late(clip->id, path.c_str())) {
      ++next_id_;
      return clip;
    }
    log_warning("audio: no clip file " + path);
    return nullptr;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (wav_seconds(bytes) <= 0.0) {
    log_warning("audio: " + path + " is not a WAV file");
    return nullptr;
  }
  return decode(name, bytes);
}

std::shared_ptr<AudioClip> WebAudio::load_samples(const std::string& name,
                                                  const std::vector<std::int16_t>& samples,
                                                  int rate) {
  if (samples.empty() || rate <= 0) {
    log_warning("audio: clip '" + name + "' has no samples");
    return nullptr;
  }
  return decode(name, encode_wav(samples, rate));
}

void WebAudio::unload_clip(const AudioClip& clip) {
  if (clip.id >= 0) qf_audio_forget(clip.id);
}

// The length comes from the header, so it is known at once, while the buffer follows later.
std::shared_ptr<AudioClip> WebAudio::decode(const std::string& name, const std::string& bytes) {
  const double seconds = wav_seconds(bytes);
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->id = next_id_++;
  clip->length = seconds;
  qf_audio_decode(clip->id, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                  static_cast<int>(bytes.size()));
  return clip;
}

void WebAudio::play_one_shot(const AudioClip& clip, float volume) {
  if (clip.id >= 0) qf_audio_play(clip.id, volume);
}

void WebAudio::play_loop(const AudioClip& clip, float volume) {
  // Negative ids are stopped here because qf_audio_loop would take one as a request for silence.
  if (clip.id >= 0) qf_audio_loop(clip.id, volume);
}

void WebAudio::stop_loop() { qf_audio_loop(-1, 0.0f); }

std::unique_ptr<AudioBackend> open_web_audio() {
  if (!qf_audio_open()) {
    log_warning("audio: this browser has no Web Audio; the game runs silent");
    return nullptr;
  }
  return std::make_unique<WebAudio>();
}

}  // namespace engine
