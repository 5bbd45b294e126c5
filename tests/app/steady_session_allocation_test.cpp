// Once the first run of a session has been played, a run allocates nothing from the heap: from
// the tap that starts it to its end, through gates, squads, coins, the podium and the drawn
// interface. The program plays three runs by itself headless, in this process, with the frame
// benchmark's counting operator new; allocations are exact (1/60 s a frame, a fixed seed), so this
// is a behaviour check, not a timing. A failure names the function behind each allocation, with
// the call stack of its first one.
//
// The first run meets what grows only once (the arrow pool up to its map's squads, the lists of
// contacts, coins and the renderer, the pools of tweens and sequences). Between runs the next map
// is built, which allocates: those frames, and the one that ends a run and opens its result
// screen, belong to no run.
#include <cxxabi.h>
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

/// A function's name as a reader knows it (demangled), or the mangled one if that fails.
std::string readable_name(const std::string& mangled) {
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : mangled;
  std::free(plain);
  return name;
}

/// The allocations asked for by one function, with the call stack of the first of them.
struct Asker {
  long long count = 0;
  std::string stack;
};

/// The allocations of one frame, by the innermost function of the game or the engine that asks.
struct FrameAllocations {
  bool listening = false;
  std::map<std::string, Asker> askers;
};

void listen(void* const* frames, int count, void* context) {
  auto& frame = *static_cast<FrameAllocations*>(context);
  if (!frame.listening) return;
  std::string asker = "(no named function)";
  for (int i = 0; i < count; ++i) {
    const std::string& name = mangled_name(frames[i]);
    if (name.empty() || library_frame(name)) continue;
    asker = name;
    break;
  }
  Asker& seen = frame.askers[asker];
  if (seen.count++ > 0) return;
  // Down to the program's entry: what called it (this test, the test runner) says nothing.
  for (int i = 0; i < count; ++i) {
    const std::string& name = mangled_name(frames[i]);
    seen.stack += "      " + (name.empty() ? std::string("?") : readable_name(name)) + "\n";
    if (name.find("run_app_watched") != std::string::npos) break;
  }
}

struct SessionCount {
  int exit_code = -1;
  int runs_ended = 0;
  /// Heap allocations of the frames of each run, from its starting tap to its end.
  std::array<long long, kRuns + 1> per_run{};
  /// Allocations in runs after the first, by asker.
  std::map<std::string, Asker> steady;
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
  set_allocation_listener(listen, &frame);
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
          if (run > 1)
            for (const auto& [asker, seen] : frame.askers) {
              Asker& all = count.steady[asker];
              if (all.count == 0) all.stack = seen.stack;
              all.count += seen.count;
            }
        }
        frame.askers.clear();
        // Every frame after the first run is listened to: which of them is a run's is known
        // only once it has been played.
        frame.listening = r.runs_ended() >= 1;
        count.runs_ended = r.runs_ended();
        last = allocation_count();
      });
  set_allocation_listener(nullptr, nullptr);
  return count;
}

TEST(SteadySession, RunsAfterTheFirstAllocateNothing) {
  if (!allocation_counting())
    GTEST_SKIP() << "this build keeps the sanitizer's allocator: nothing is counted";
  TempDir dir;
  const SessionCount count = play_session(dir.str("data"));
  ASSERT_EQ(count.exit_code, 0);
  ASSERT_EQ(count.runs_ended, kRuns);
  // The first run is counted too: a session that allocated nowhere would count nothing at all.
  EXPECT_GT(count.per_run[1], 0);
  std::string askers;
  for (const auto& [asker, seen] : count.steady)
    askers += "  " + std::to_string(seen.count) + " from " + readable_name(asker) +
              ", the first one from:\n" + seen.stack;
  EXPECT_EQ(count.per_run[2] + count.per_run[3], 0)
      << "runs after the first allocated " << count.per_run[2] << " and " << count.per_run[3]
      << " times:\n"
      << askers;
  std::printf("allocations per run: %lld, %lld, %lld\n", count.per_run[1], count.per_run[2],
              count.per_run[3]);
}

}  // namespace
