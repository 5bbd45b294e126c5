// The SDL_mixer backend on SDL's dummy driver (no sound card needed): clips load from the
// generated files, one-shots overlap and play out in real time, and every failure is a log
// line and a null, never a crash or a failed start.
#include <gtest/gtest.h>

#include "support/log_capture.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/score.h"
#include "platform/audio/synth.h"
#include "platform/core/log.h"
#include "platform/sdl/sdl_audio.h"
#include "support/hang_guard.h"

namespace {

using qf_test::LogCapture;

const std::filesystem::path kContentAudioDir =
    std::filesystem::path(QF_SOURCE_DIR) / "content" / "audio";

// Sets SDL_AUDIODRIVER for one test and puts the old value back.
class AudioDriver {
 public:
  explicit AudioDriver(const char* name) {
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) previous_ = old;
    setenv("SDL_AUDIODRIVER", name, 1);
  }
  ~AudioDriver() {
    if (previous_)
      setenv("SDL_AUDIODRIVER", previous_->c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::optional<std::string> previous_;
};

engine::SdlMixerAudio* as_mixer(const std::unique_ptr<engine::AudioBackend>& b) {
  return dynamic_cast<engine::SdlMixerAudio*>(b.get());
}

// Waits until nothing sounds any more; false if the clips never finish (the device is not
// consuming samples).
bool wait_until_silent(engine::SdlMixerAudio& mixer) {
  const auto deadline = qf_test::hang_deadline(std::chrono::minutes(2));
  while (mixer.playing_count() > 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(SdlMixerAudio, DummyDeviceLoadsClipsAndPlaysOverlappingOneShots) {
  AudioDriver driver("dummy");
  auto audio = engine::open_sdl_audio();
  ASSERT_NE(audio, nullptr);
  engine::SdlMixerAudio* mixer = as_mixer(audio);
  ASSERT_NE(mixer, nullptr);

  auto click = audio->load_clip("click", (kContentAudioDir / "click.wav").string());
  auto upgrade = audio->load_clip("upgrade", (kContentAudioDir / "upgrade.wav").string());
  ASSERT_NE(click, nullptr);
  ASSERT_NE(upgrade, nullptr);
  EXPECT_EQ(click->name, "click");
  EXPECT_NE(click->id, upgrade->id);
  EXPECT_NEAR(click->length, 0.05, 0.002);
  EXPECT_NEAR(upgrade->length, 0.55, 0.002);

  audio->play_one_shot(*click, 0.0f);
  EXPECT_EQ(mixer->playing_count(), 0) << "a silent one-shot should not take a channel";

  for (int i = 0; i < 3; ++i) audio->play_one_shot(*upgrade, 0.8f);
  audio->play_one_shot(*click, 1.0f);
  EXPECT_EQ(mixer->playing_count(), 4) << "one-shots must overlap, not cut each other off";
  EXPECT_TRUE(wait_until_silent(*mixer)) << "the dummy device never played the clips out";
}

TEST(SdlMixerAudio, MoreOneShotsThanChannelsReplaceTheOldest) {
  AudioDriver driver("dummy");
  auto audio = engine::open_sdl_audio();
  ASSERT_NE(audio, nullptr);
  // Every clip a few times over: more one-shots than channels, none over its copy cap.
  std::vector<std::shared_ptr<engine::AudioClip>> clips;
  for (const char* name : {"click", "obtainCoin", "upgrade", "collision", "increase", "consume"})
    clips.push_back(
        audio->load_clip(name, (kContentAudioDir / (std::string(name) + ".wav")).string()));
  for (const auto& clip : clips) ASSERT_NE(clip, nullptr);
  int played = 0;
  for (int round = 0; round < engine::SdlMixerAudio::kCopiesPerClip; ++round)
    for (const auto& clip : clips) {
      audio->play_one_shot(*clip, 1.0f);
      ++played;
    }
  ASSERT_GT(played, engine::SdlMixerAudio::kChannels);
  EXPECT_EQ(as_mixer(audio)->playing_count(), engine::SdlMixerAudio::kChannels);
}

// The music has a channel of its own: a crowd of one-shots never cuts it off, and it plays on
// until stopped.
TEST(SdlMixerAudio, TheLoopKeepsItsChannelUntilStopped) {
  AudioDriver driver("dummy");
  auto audio = engine::open_sdl_audio();
  ASSERT_NE(audio, nullptr);
  engine::SdlMixerAudio* mixer = as_mixer(audio);
  auto music =
      engine::load_score(*audio, "music", (kContentAudioDir / "music/meadow.json").string());
  auto click = audio->load_clip("click", (kContentAudioDir / "click.wav").string());
  auto upgrade = audio->load_clip("upgrade", (kContentAudioDir / "upgrade.wav").string());
  ASSERT_TRUE(music && click && upgrade);
  // To the sample: a loop a little longer or shorter gaps or jumps each time round.
  EXPECT_NEAR(music->length, 64.0, 1.0 / as_mixer(audio)->frequency())
      << "the score's minute, rendered";
  audio->play_loop(*music, 1.0f);
  EXPECT_TRUE(mixer->looping());
  for (int i = 0; i < 2 * engine::SdlMixerAudio::kChannels; ++i)
    audio->play_one_shot(i % 2 ? *click : *upgrade, 1.0f);
  EXPECT_TRUE(mixer->looping()) << "a one-shot took the loop's channel";
  EXPECT_TRUE(wait_until_silent(*mixer));
  EXPECT_TRUE(mixer->looping()) << "the loop ended with the one-shots";
  audio->play_loop(*music, 0.5f);  // a second start replaces the first, it does not stack
  EXPECT_TRUE(mixer->looping());
  audio->stop_loop();
  EXPECT_FALSE(mixer->looping());
  // A piece given back stops and never plays again; the other clips keep theirs.
  audio->play_loop(*music, 0.5f);
  audio->unload_clip(*music);
  EXPECT_FALSE(mixer->looping());
  audio->play_loop(*music, 0.5f);
  EXPECT_FALSE(mixer->looping());
  audio->play_one_shot(*click, 1.0f);
  EXPECT_EQ(mixer->playing_count(), 1);
}

// A piece handed to the device a slice at a time is the clip made in one go, to the sample;
// samples it cannot take give a null and a log line.
TEST(SdlMixerAudio, MusicHandedOverInSlicesIsTheClipMadeInOneGo) {
  AudioDriver driver("dummy");
  auto audio = engine::open_sdl_audio();
  ASSERT_NE(audio, nullptr);
  std::optional<engine::Score> score =
      engine::read_score_file("dusk", (kContentAudioDir / "music/dusk.json").string());
  ASSERT_TRUE(score);
  const std::vector<std::int16_t> pcm = engine::synth::to_pcm16(engine::render_score(*score));
  auto whole = audio->load_samples("whole", pcm, score->rate);
  ASSERT_NE(whole, nullptr);

  constexpr std::size_t kSlice = 16384;
  std::unique_ptr<engine::ClipUpload> upload = audio->start_samples("sliced", pcm, score->rate);
  ASSERT_NE(upload, nullptr);
  std::size_t slices = 1;
  while (!upload->advance(kSlice)) ASSERT_LT(++slices, pcm.size()) << "no end";
  EXPECT_EQ(slices, (pcm.size() + kSlice - 1) / kSlice);
  auto sliced = upload->finish();
  ASSERT_NE(sliced, nullptr);
  EXPECT_DOUBLE_EQ(sliced->length, whole->length);
  EXPECT_NEAR(sliced->length, score->seconds(), 1.0 / as_mixer(audio)->frequency());
  audio->play_loop(*sliced, 0.5f);
  EXPECT_TRUE(as_mixer(audio)->looping());
  audio->stop_loop();

  LogCapture log;
  EXPECT_EQ(audio->start_samples("none", {}, score->rate), nullptr);
  EXPECT_EQ(audio->start_samples("no rate", pcm, 0), nullptr);
  EXPECT_TRUE(log.any_containing("no samples"));
}

TEST(SdlMixerAudio, ABurstOfOneClipKeepsAFewCopies) {
  AudioDriver driver("dummy");
  auto audio = engine::open_sdl_audio();
  ASSERT_NE(audio, nullptr);
  auto hit = audio->load_clip("collision", (kContentAudioDir / "collision.wav").string());
  auto click = audio->load_clip("click", (kContentAudioDir / "click.wav").string());
  ASSERT_NE(hit, nullptr);
  ASSERT_NE(click, nullptr);
  for (int i = 0; i < 25; ++i) audio->play_one_shot(*hit, 1.0f);  // one fight, one frame
  EXPECT_EQ(as_mixer(audio)->playing_count(), engine::SdlMixerAudio::kCopiesPerClip);
  audio->play_one_shot(*click, 1.0f);
  EXPECT_EQ(as_mixer(audio)->playing_count(), engine::SdlMixerAudio::kCopiesPerClip + 1)
      << "the cap is per clip: other sounds still get a voice";
}

// What leaves the mixer for a fight of 25 arrows, written by SDL's disk driver: under -1 dBFS
// and not one clipped sample.
TEST(SdlMixerAudio, AFightStaysUnderTheCeiling) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("qf_fight_" + std::to_string(getpid()) + ".raw");
  setenv("SDL_DISKAUDIOFILE", out.string().c_str(), 1);
  {
    AudioDriver driver("disk");
    auto audio = engine::open_sdl_audio();
    ASSERT_NE(audio, nullptr);
    std::vector<std::shared_ptr<engine::AudioClip>> hits;
    for (int i = 0; i < 5; ++i)
      hits.push_back(
          audio->load_clip("hit" + std::to_string(i),
                           (kContentAudioDir / ("hit" + std::to_string(i) + ".wav")).string()));
    auto hit = audio->load_clip("collision", (kContentAudioDir / "collision.wav").string());
    auto felled = audio->load_clip("squadFall", (kContentAudioDir / "squadFall.wav").string());
    auto coin = audio->load_clip("obtainCoin", (kContentAudioDir / "obtainCoin.wav").string());
    auto music =
        engine::load_score(*audio, "music", (kContentAudioDir / "music/frost.json").string());
    ASSERT_TRUE(hit && felled && coin && music);
    for (const auto& h : hits) ASSERT_TRUE(h);
    audio->play_loop(*music, 1.0f);  // the fight is heard over the music
    // The worst a fight can ask: every hit pitch at once, over the old collision too.
    for (int i = 0; i < 25; ++i) audio->play_one_shot(*hits[static_cast<std::size_t>(i % 5)], 1.0f);
    for (int i = 0; i < 5; ++i) audio->play_one_shot(*hit, 1.0f);
    audio->play_one_shot(*felled, 1.0f);
    audio->play_one_shot(*coin, 1.0f);
    EXPECT_TRUE(wait_until_silent(*as_mixer(audio)));
    audio->stop_loop();
  }
  unsetenv("SDL_DISKAUDIOFILE");
  std::ifstream f(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  ASSERT_GT(bytes.size(), 44100u) << "the disk driver wrote too little";
  int peak = 0;
  int clipped = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned lo = static_cast<unsigned char>(bytes[i]);
    const unsigned hi = static_cast<unsigned char>(bytes[i + 1]);
    const int s = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    peak = std::max(peak, std::abs(s));
    clipped += s >= 32767 || s <= -32767;
  }
  EXPECT_EQ(clipped, 0);
  EXPECT_LE(peak, static_cast<int>(32767 * engine::SdlMixerAudio::kMixCeiling));
  EXPECT_GT(peak, 32767 / 8) << "the fight should still be heard";
}

TEST(SdlMixerAudio, UnreadableClipGivesNullAndAnAudioLogLine) {
  AudioDriver driver("dummy");
  auto audio = engine::open_sdl_audio();
  ASSERT_NE(audio, nullptr);

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qf_sdl_audio_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir / "text.wav") << "this is not a sound";
    // A WAV header that promises far more data than the file holds.
    std::ifstream src(kContentAudioDir / "click.wav", std::ios::binary);
    std::string head(60, '\0');
    src.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(dir / "cut.wav", std::ios::binary) << head.substr(0, 30);
    std::ofstream(dir / "short.wav", std::ios::binary) << head;
  }
  const std::string cases[] = {(dir / "missing.wav").string(), (dir / "text.wav").string(),
                               (dir / "cut.wav").string(), (dir / "short.wav").string(),
                               dir.string()};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    LogCapture log;
    EXPECT_EQ(audio->load_clip("broken", path), nullptr);
    EXPECT_TRUE(log.has_line_starting("audio: ")) << "no audio: line for a clip that cannot load";
  }
  std::filesystem::remove_all(dir);

  // A clip the device never loaded is refused out loud rather than played from a wrong slot.
  LogCapture log;
  engine::AudioClip stranger{"stranger", 99, 1.0};
  audio->play_one_shot(stranger, 1.0f);
  EXPECT_EQ(as_mixer(audio)->playing_count(), 0);
  EXPECT_TRUE(log.has_line_starting("audio: "));
}

TEST(SdlMixerAudio, NoUsableDeviceMeansSilentNotFailed) {
  {
    AudioDriver driver("no_such_sound_driver");
    LogCapture log;
    EXPECT_EQ(engine::open_sdl_audio(), nullptr);
    EXPECT_TRUE(log.has_line_starting("audio: "));
  }
  // The failed attempt leaves nothing half-open: a good device opens right after it, and a
  // second one while it lives is refused instead of stealing its channels.
  AudioDriver driver("dummy");
  auto audio = engine::open_sdl_audio();
  ASSERT_NE(audio, nullptr);
  LogCapture log;
  EXPECT_EQ(engine::open_sdl_audio(), nullptr);
  EXPECT_TRUE(log.has_line_starting("audio: "));
}

}  // namespace
