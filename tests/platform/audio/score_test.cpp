// Music scores: what the reader refuses (with words that say why), and what the renderer makes of
// a small piece: one loop exactly, the tail of the last note heard again at the start.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "platform/audio/score.h"
#include "platform/core/background_job.h"

namespace {

const char* kSmall = R"({"rate": 8000, "beat_seconds": 0.5, "length_beats": 4, "peak": 0.5,
  "instruments": [{"name": "tone", "harmonics": [1], "attack": 0.001, "decay": 0.3, "length": 1.5},
                  {"name": "hat", "noise": 4000, "decay": 0.01, "length": 0.05}],
  "notes": [[0, 0, 69, 1.0], [3.5, 0, 57, 0.8], [1, 1, 0, 0.3]]})";

TEST(Score, ASmallPieceRendersOneLoopWithItsTailFolded) {
  engine::Score score;
  std::string error;
  ASSERT_TRUE(engine::parse_score(kSmall, score, error)) << error;
  EXPECT_DOUBLE_EQ(score.seconds(), 2.0);
  const engine::synth::Buffer b = engine::render_score(score);
  ASSERT_EQ(b.size(), 16000u);
  double peak = 0.0;
  for (double s : b) peak = std::max(peak, std::fabs(s));
  EXPECT_NEAR(peak, 0.5, 1e-9);
  // The note at beat 3.5 rings 1.5 s: its last second sounds over the start of the next pass.
  // Without the first note and the hat, the start holds that tail alone.
  engine::Score tail_only = score;
  tail_only.notes = {score.notes[1]};
  const engine::synth::Buffer tail = engine::render_score(tail_only);
  double start_energy = 0.0;
  for (int i = 0; i < 1600; ++i) start_energy += std::fabs(tail[static_cast<std::size_t>(i)]);
  EXPECT_GT(start_energy / 1600, 0.05) << "the tail past the end is lost, not folded";
  // And the text written for it reads back to the same piece.
  engine::Score again;
  ASSERT_TRUE(engine::parse_score(engine::score_text(score), again, error)) << error;
  EXPECT_EQ(engine::render_score(again), b);
}

// Made a little a frame, the piece is the one made in one go, sample for sample and in 16 bits,
// however small the steps; and nothing shows before the last step.
TEST(Score, RenderingInStepsGivesThePieceMadeInOneGo) {
  engine::Score score;
  std::string error;
  ASSERT_TRUE(engine::parse_score(kSmall, score, error)) << error;
  const engine::synth::Buffer whole = engine::render_score(score);
  for (std::size_t work : {std::size_t{0}, std::size_t{1000}, std::size_t{1} << 30}) {
    SCOPED_TRACE(work);
    engine::ScoreRendering rendering(score);
    int steps = 1;
    while (!rendering.advance(work)) {
      ASSERT_TRUE(rendering.samples().empty());
      ASSERT_TRUE(rendering.take_pcm16().empty());
      ASSERT_LT(++steps, 1000000) << "no end";
    }
    EXPECT_EQ(rendering.samples(), whole);
    EXPECT_EQ(rendering.take_pcm16(), engine::synth::to_pcm16(whole));
    if (work == 1000) {
      EXPECT_GT(steps, 20) << "the steps are not kept small";
    }
  }
  // Made on a thread beside the frames, in the game's slices, it is the same piece.
  engine::ScoreRendering rendering(score);
  {
    engine::BackgroundJob job([&](std::size_t work) { return rendering.advance(work); }, 1000,
                              true);
    while (!job.poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(rendering.samples(), whole);
}

TEST(Score, BrokenScoresAreRefusedWithAReason) {
  const std::string base_ins = R"("instruments": [{"harmonics": [1]}])";
  struct Case {
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"[1, 2]", "JSON object"},
      {"{\"notes\": []}", "instruments"},
      {"{" + base_ins + "}", "notes"},
      {R"({"rate": 1e9, )" + base_ins + R"(, "notes": []})", "rate"},
      {R"({"length_beats": 90000, "beat_seconds": 4, )" + base_ins + R"(, "notes": []})", "600"},
      {R"({"instruments": [{"name": "x"}], "notes": []})", "harmonics"},
      {"{" + base_ins + R"(, "notes": [[0, 1, 60, 1]]})", "no instrument"},
      {"{" + base_ins + R"(, "notes": [[0, 0, 200, 1]]})", "pitch"},
      {"{" + base_ins + R"(, "notes": [[99, 0, 60, 1]]})", "outside"},
      {"{" + base_ins + R"(, "notes": [[0, 0, 60, 2]]})", "velocity"},
      {"{" + base_ins + R"(, "notes": [[0, 0, 60]]})", "[beat, instrument"},
      {R"({"instruments": [{"harmonics": [1, "a"]}], "notes": []})", "weight"},
      {"{" + base_ins + R"(, "notes": [[0, 0, 60, 1]])", "parse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    engine::Score score;
    score.rate = 12345;
    std::string error;
    EXPECT_FALSE(engine::parse_score(c.text, score, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(score.rate, 12345) << "a refused score leaves the old one";
  }
}

}  // namespace
