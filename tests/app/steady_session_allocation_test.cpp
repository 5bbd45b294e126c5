// Once the first run of a session has been played, a run allocates from the heap only where a
// known, named event still does: from the tap that starts it to its end, through gates, squads,
// coins, the podium and the drawn interface. The program plays three runs by itself headless, in
// this process, with the frame benchmark's counting operator new; allocations are exact (1/60 s a
// frame, a fixed seed), so this is a behaviour check, not a timing.
//
// The first run meets what grows only once (the arrow pool up to its map's squads, the lists of
// contacts, coins and the renderer). Between runs the next map is built, which allocates: those
// frames, and the one that ends a run and opens its result screen, belong to no run.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/app.h"
#include "app/run_reporter.h"
#include "frame/count_allocations.h"
#include "tests/app/program_runner.h"

namespace {

using qf_app_test::TempDir;

constexpr int kRuns = 3;

// What still allocates in a run after the first, by the innermost function of the game or the
// engine that asks (mangled, as the call stack names it). Each is one event of the run, not a
// cost of every frame; any other allocation fails the test.
constexpr const char* kStillAllocating[] = {
    // The take-off: its analytics events are written as JSON lines, its path tween copies the
    // track.
    "AnalyticsRecordSink13mission_begin", "JsonLinesAnalytics5write", "TdScenes8event_lv",
    "ArrowPapaController12active_arrow", "TweenManager4path", "GameController12active_arrow",
    // The tap that starts it: the main screen's panels leave.
    "GameUIController7hide_ui", "UpgradeAnimationHelper13set_animation",
    // A sequence started in the run (take-off, coin flights, the podium): its coroutine frame.
    "SequenceScheduler6resume", "CoinFlightBase11OnAnimation",
    // The renderer's lists of a mesh first drawn with more instances on this map.
    "Renderer9draw_mesh",
    // The check line and the podium: the camera's turn, the steps' animations.
    "ArrowCoreCheckHelper16on_trigger_check", "Animator4play", "TweenManager12local_rotate",
    "TweenManager8new_item", "TweenManager3add",
    // The coin counter's climb, a tap's handler.
    "GameUIController8count_up", "UiEvent6invoke",
    // Outside the game: the autoplayer's look ahead and its tap (the scene's roots as a list),
    // the start-up report's frame list.
    "Autoplayer5State11choose_side", "World5roots", "StartupReport10frame_done"};

/// The mangled name of the function a return address lies in, or "" (looked up once each).
const std::string& mangled_name(void* address) {
  static std::unordered_map<void*, std::string> names;
  auto [it, fresh] = names.try_emplace(address);
  if (fresh) {
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_sname) it->second = info.dli_sname;
  }
  return it->second;
}

bool library_frame(const std::string& name) {
  for (const char* prefix : {"_Znw", "_Zna", "_ZNSt", "_ZSt", "_ZNKSt", "_ZN9__gnu", "_ZNK9__gnu",
                             "_ZN8nlohmann", "_ZNK8nlohmann"})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

/// The allocations of one frame that no entry of kStillAllocating explains, by asker.
struct FrameAllocations {
  bool listening = false;
  std::map<std::string, long long> unexplained;
};

void classify(void* const* frames, int count, void* context) {
  auto& frame = *static_cast<FrameAllocations*>(context);
  if (!frame.listening) return;
  std::string asker = "(no named function)";
  for (int i = 0; i < count; ++i) {
    const std::string& name = mangled_name(frames[i]);
    if (name.empty() || library_frame(name)) continue;
    asker = name;
    break;
  }
  for (const char* known : kStillAllocating)
    if (asker.find(known) != std::string::npos) return;
  ++frame.unexplained[asker];
}

struct SessionCount {
  int exit_code = -1;
  int runs_ended = 0;
  /// Heap allocations of the frames of each run, from its starting tap to its end.
  std::array<long long, kRuns + 1> per_run{};
  /// Allocations in runs after the first that kStillAllocating does not explain, by asker.
  std::map<std::string, long long> unexplained;
};

SessionCount play_session(const std::string& data_dir) {
  SessionCount count;
  std::vector<std::string> args = {"quiverfall",
                                   "--headless",
                                   "--autoplay",
                                   "--runs",
                                   std::to_string(kRuns),
                                   "--content",
                                   std::string(QF_SOURCE_DIR) + "/content",
                                   "--data-dir",
                                   data_dir};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  FrameAllocations frame;
  set_allocation_listener(classify, &frame);
  long long last = allocation_count();
  count.exit_code = KestrelQuiverfall::run_app_watched(
      static_cast<int>(args.size()), argv.data(), [&](const KestrelQuiverfall::RunReporter& r) {
        frame.listening = false;  // not this function's own lists
        const long long now = allocation_count();
        // A frame after which a run is under way is that run's: the one of its starting tap and
        // every one up to its end, but not the frame that ends it, in which the result screen
        // opens (it saves the level won and starts building the next map).
        const bool under_way = r.run_under_way();
        const int run = r.runs_ended() + 1;
        if (under_way && run <= kRuns) {
          count.per_run[static_cast<size_t>(run)] += now - last;
          for (const auto& [asker, n] : frame.unexplained) count.unexplained[asker] += n;
        }
        frame.unexplained.clear();
        // Every frame after the first run is listened to: which of them is a run's is known
        // only once it has been played.
        frame.listening = r.runs_ended() >= 1;
        count.runs_ended = r.runs_ended();
        last = allocation_count();
      });
  set_allocation_listener(nullptr, nullptr);
  return count;
}

TEST(SteadySession, RunsAfterTheFirstAllocateOnlyForTheirKnownEvents) {
  if (!allocation_counting())
    GTEST_SKIP() << "this build keeps the sanitizer's allocator: nothing is counted";
  TempDir dir;
  const SessionCount count = play_session(dir.str("data"));
  ASSERT_EQ(count.exit_code, 0);
  ASSERT_EQ(count.runs_ended, kRuns);
  // The first run is counted too: a session that allocated nowhere would count nothing at all.
  EXPECT_GT(count.per_run[1], 0);
  std::string unexplained;
  for (const auto& [asker, n] : count.unexplained)
    unexplained += "  " + std::to_string(n) + " from " + asker + "\n";
  EXPECT_TRUE(count.unexplained.empty())
      << "runs after the first allocated where no known event does:\n"
      << unexplained;
  std::printf("allocations per run: %lld, %lld, %lld\n", count.per_run[1], count.per_run[2],
              count.per_run[3]);
}

}  // namespace
