// fight_sound_probe: plays one enemy fight's sounds through the real mixer backend on SDL's
// disk driver and reports the peak and the clipped samples of what came out.
// Usage: fight_sound_probe SQUAD_SIZE [OUTPUT.raw]
//
// A fight runs to its end inside one contact, so a squad of n plays n "collision" one-shots
// in the same frame, followed by the "consume" of the felled squad. The disk driver writes the
// mixed stream (signed 16-bit, interleaved stereo) to the output file in real time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_audio.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::atoi(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: fight_sound_probe SQUAD_SIZE [OUTPUT.raw]\n");
    return 2;
  }
  const int squad = std::atoi(argv[1]);
  const std::string out = argc == 3 ? argv[2] : "fight_sound_probe.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  const std::filesystem::path clips = std::filesystem::path(QF_SOURCE_DIR) / "content" / "audio";
  {
    auto audio = engine::open_sdl_audio();
    auto* mixer = dynamic_cast<engine::SdlMixerAudio*>(audio.get());
    if (!mixer) {
      std::fprintf(stderr, "fight_sound_probe: the disk audio driver did not open\n");
      return 1;
    }
    auto hit = audio->load_clip("collision", (clips / "collision.wav").string());
    auto felled = audio->load_clip("consume", (clips / "consume.wav").string());
    if (!hit || !felled) return 1;
    for (int i = 0; i < squad; ++i) audio->play_one_shot(*hit, 1.0f);
    audio->play_one_shot(*felled, 1.0f);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mixer->playing_count() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::ifstream f(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  int peak = 0;
  long clipped = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned lo = static_cast<unsigned char>(bytes[i]);
    const unsigned hi = static_cast<unsigned char>(bytes[i + 1]);
    const int s = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    peak = std::max(peak, std::abs(s));
    if (s >= 32767 || s <= -32767) ++clipped;
  }
  std::printf("fight_sound_probe: squad %d: %zu samples, peak %.2f dBFS, %ld clipped\n", squad,
              bytes.size() / 2, peak > 0 ? 20.0 * std::log10(peak / 32767.0) : -999.0, clipped);
  return 0;
}
