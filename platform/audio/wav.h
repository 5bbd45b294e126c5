#pragma once
// 16-bit mono PCM WAV bytes: what the sound tool writes and what a backend is handed when the
// game makes a clip from samples of its own (a rendered score).
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// A whole RIFF/WAVE file of `samples` at `rate` Hz, mono, 16-bit.
std::string encode_wav(const std::vector<std::int16_t>& samples, int rate);

}  // namespace engine
