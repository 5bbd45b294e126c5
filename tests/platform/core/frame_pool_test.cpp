// Sequence frames come from a pool: a frame given back is the next one taken of its size, so a
// sequence started again and again allocates its frame once. Sanitizer builds give every frame
// its own allocation, so that a frame used after its end is still caught.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/engine_harness.h"
#include "platform/core/frame_pool.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

TEST(FramePool, AFrameGivenBackIsTakenAgainBySizeClass) {
  if (!kPooled) GTEST_SKIP() << "sanitizer build: frames are not pooled";
  struct Case {
    std::size_t given, taken;
    bool same;
  };
  // Classes of 64 bytes, up to 4 KiB.
  const Case cases[] = {{100, 128, true}, {64, 1, true}, {200, 120, false}, {4096, 4033, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.given << " then " << c.taken);
    void* first = engine::take_frame(c.given);
    engine::give_back_frame(first, c.given);
    void* second = engine::take_frame(c.taken);
    EXPECT_EQ(second == first, c.same);
    engine::give_back_frame(second, c.taken);
  }
}

engine::Sequence note_frame(const void** where) {
  int local = 0;
  *where = &local;  // a local of a sequence lives in its frame
  co_await engine::next_frame();
  local = 1;
}

class Host : public engine::Component {};

TEST(FramePool, ASequenceStartedAgainRunsInTheFrameOfTheLastOne) {
  if (!kPooled) GTEST_SKIP() << "sanitizer build: frames are not pooled";
  auto eng = engine_test::make_engine();
  Host& host = eng->world().create_object("Host").add_component<Host>();
  const void* first = nullptr;
  const void* second = nullptr;
  host.start_sequence(note_frame(&first));
  eng->frame(1.0 / 60.0);
  eng->frame(1.0 / 60.0);
  EXPECT_EQ(eng->sequences().count(), 0u);
  // Blocks of every frame class taken meanwhile: a frame given back to the heap would be one.
  std::vector<std::unique_ptr<char[]>> meanwhile;
  for (std::size_t size = 16; size <= 4096; size += 16) meanwhile.emplace_back(new char[size]);
  host.start_sequence(note_frame(&second));
  EXPECT_EQ(second, first);
}

}  // namespace
