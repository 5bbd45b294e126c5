/*
 * Each test body runs once per decoder: the suite at the end supplies a named factory, and the
 * test calls it to get its own decoder. GIF bytes are built in memory, then decoded under given
 * limits into an image and an error string. Accepted files are judged by frame count, buffer size
 * and delay, refused ones by a fragment of the error text.
 */
#include <gtest/gtest.h>

// Both decoders, the desktop's (giflib) and the browser's (stb_image), meet the same files with
// the same frames and the same refusals.
#include <functional>

#include "platform/gif/giflib_decoder.h"
#include "platform/gif/stb_gif_decoder.h"
#include "support/gif_fixtures.h"

namespace {

struct Maker {
  const char* name;
  std::function<std::unique_ptr<engine::GifDecoder>()> make;
};

class GifDecoders : public ::testing::TestWithParam<Maker> {};

TEST_P(GifDecoders, AnimatedGifGivesWholeDistinctFramesWithTheirDelays) {
  auto decoder = GetParam().make();
  const auto bytes = qf_test::make_animated_gif(12, 6, 3, 25);
  engine::GifImage image;
  std::string error;
  ASSERT_TRUE(decoder->decode(bytes, {}, image, error)) << error;
  EXPECT_EQ(image.size, glm::ivec2(12, 6));
  ASSERT_EQ(image.frames.size(), 3u);
  for (const auto& f : image.frames) {
    EXPECT_EQ(f.rgba.size(), 12u * 6u * 4u);
    // GIF delays count hundredths of a second, so 25 reads back as 0.25.
    EXPECT_FLOAT_EQ(f.delay_seconds, 0.25f);
  }
  EXPECT_NE(image.frames[0].rgba, image.frames[1].rgba);
  // Frame 0, bottom-left pixel: the first colour, opaque.
  const std::size_t px = (5u * 12u) * 4u;
  EXPECT_EQ(image.frames[0].rgba[px + 0], 0xE7);
  EXPECT_EQ(image.frames[0].rgba[px + 3], 255);

  // A zero delay must come through as zero, not as a substituted default.
  const auto zero = qf_test::make_animated_gif(4, 4, 2, 0);
  ASSERT_TRUE(decoder->decode(zero, {}, image, error));
  EXPECT_EQ(image.frames[0].delay_seconds, 0.0f);
}

TEST_P(GifDecoders, FramesRestoredToThePreviousOneStayInsideThePicture) {
  // Every frame asks to be put back to the one before it once shown (disposal 3): stb looks
  // for that frame at a wrong address, so its decoder must not let stb try.
  auto bytes = qf_test::make_animated_gif(8, 8, 5, 10);
  int patched = 0;
  // 21 F9 04 opens a graphic control extension, and the byte after it holds the packed flags; the
  // bound on i + 3 keeps that byte inside the buffer.
  for (std::size_t i = 0; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 0x21 && bytes[i + 1] == 0xF9 && bytes[i + 2] == 4) {
      // Mask 0x1C clears the three disposal bits and 3 << 2 sets method 3, leaving the other flags
      // alone: 0x05 becomes 0x0D.
      bytes[i + 3] = static_cast<std::uint8_t>((bytes[i + 3] & ~0x1C) | (3 << 2));
      ++patched;
    }
  // One match per frame; any other count means a header was missed or image data matched by
  // chance.
  ASSERT_EQ(patched, 5);
  auto decoder = GetParam().make();
  engine::GifImage image;
  std::string error;
  ASSERT_TRUE(decoder->decode(bytes, {}, image, error)) << error;
  ASSERT_EQ(image.frames.size(), 5u);
  for (const auto& f : image.frames) EXPECT_EQ(f.rgba.size(), 8u * 8u * 4u);
}

TEST_P(GifDecoders, HostileFilesAreRefusedWithAReason) {
  auto decoder = GetParam().make();
  const auto good = qf_test::make_animated_gif(64, 64, 4, 10);
  engine::GifLimits few_frames;
  few_frames.max_frames = 3;
  engine::GifLimits few_pixels;
  // Room for two frames, 8192 pixels, while the four frames need 16384.
  few_pixels.max_total_pixels = 64 * 64 * 2;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    engine::GifLimits limits;
    const char* reason;
  } cases[] = {
      {"truncated",
       {good.begin(), good.begin() + static_cast<long>(good.size() / 2)},
       {},
       "cut short"},
      {"huge picture (bomb)", qf_test::gif_header_only(65535, 65535), {}, "outside the allowed"},
      {"too many frames", good, few_frames, "bomb"},
      {"too many pixels in all", good, few_pixels, "bomb"},
      {"a PNG", qf_test::png_bytes(), {}, "not a GIF"},
      {"empty", {}, {}, "not a GIF"},
      {"header but no frame", qf_test::gif_header_only(4, 4), {}, "no frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GifImage image;
    std::string error;
    EXPECT_FALSE(decoder->decode(c.bytes, c.limits, image, error));
    // A refusal must not hand back partial frames, even when the file breaks off midway.
    EXPECT_TRUE(image.frames.empty());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// The name becomes part of the test name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Backends, GifDecoders,
                         ::testing::Values(Maker{"giflib", engine::make_giflib_decoder},
                                           Maker{"stb", engine::make_stb_gif_decoder}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
