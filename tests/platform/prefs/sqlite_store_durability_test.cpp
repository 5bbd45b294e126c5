// Killing the game at any moment leaves the last saved record readable: a child process saves
// an endless stream of records and is SIGKILLed mid-stream, round after round. After each kill
// the stored record must be whole (parses, checksum matches), must be at least the last one the
// child was told was saved, and its counter never goes backwards across rounds.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "platform/prefs/preference_store.h"
#include "support/hang_guard.h"

namespace {

namespace fs = std::filesystem;

// Written by the child after each save that returned true; read by the parent after the kill.
struct Shared {
  std::atomic<std::int64_t> committed{-1};
};

std::string checksum(const std::string& pad, std::int64_t counter) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (char c : pad + ":" + std::to_string(counter)) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

// A few hundred bytes whose length and content change with the counter, so a torn or mixed
// write cannot pass for a whole record.
std::string make_record(std::int64_t counter) {
  std::string pad;
  for (std::int64_t i = 0; i < 200 + counter % 211; ++i)
    pad.push_back(static_cast<char>('a' + (counter + i) % 26));
  return nlohmann::json{{"counter", counter}, {"pad", pad}, {"checksum", checksum(pad, counter)}}
      .dump();
}

struct Record {
  bool whole = false;
  std::int64_t counter = -1;
  std::string problem;
};

Record check_record(const std::optional<std::string>& text) {
  Record r;
  auto fail = [&r](std::string why) {
    r.problem = std::move(why);
    return r;
  };
  if (!text) return fail("no record stored");
  const nlohmann::json j = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return fail("does not parse: " + text->substr(0, 80));
  if (!j.contains("counter") || !j["counter"].is_number_integer() || !j.contains("pad") ||
      !j["pad"].is_string() || !j.contains("checksum") || !j["checksum"].is_string())
    return fail("fields missing: " + text->substr(0, 80));
  r.counter = j["counter"].get<std::int64_t>();
  if (j["checksum"].get<std::string>() != checksum(j["pad"].get<std::string>(), r.counter))
    return fail("checksum does not match");
  r.whole = true;
  return r;
}

// The child: continues from whatever counter is stored and saves until it is killed.
[[noreturn]] void save_forever(const fs::path& path, Shared* shared) {
  auto store = engine::open_sqlite_store(path.string(), nullptr);
  if (!store) _exit(3);
  const Record last = check_record(store->get_string("record"));
  for (std::int64_t n = last.counter + 1;; ++n) {
    if (!store->set_string("record", make_record(n))) _exit(4);
    shared->committed.store(n);
  }
}

TEST(SqliteStoreDurability, SigkillMidSaveNeverLosesOrTearsTheLastRecord) {
  const fs::path dir = fs::temp_directory_path() / ("qf_prefs_kill_" + std::to_string(getpid()));
  fs::remove_all(dir);
  const fs::path path = dir / "prefs.sqlite";

  void* mem =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  Shared* shared = new (mem) Shared;
  struct Cleanup {  // also on a failed ASSERT, which returns early
    fs::path dir;
    void* mem;
    ~Cleanup() {
      munmap(mem, sizeof(Shared));
      fs::remove_all(dir);
    }
  } cleanup{dir, mem};

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay_ms(10, 60);

  constexpr int kRounds = 8;
  std::int64_t previous = -1;
  std::int64_t saves = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::int64_t start = previous + 1;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_forever(path, shared);

    // Kill only once the child is saving, so every round kills a stream of writes.
    const auto deadline = qf_test::hang_deadline(std::chrono::minutes(2));
    int status = 0;
    bool exited = false;
    while (shared->committed.load() < start && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(child, &status, WNOHANG) == child) {
        exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!exited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(rng)));
      kill(child, SIGKILL);
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saving child stopped by itself (exit "
        << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
    const std::int64_t acknowledged = shared->committed.load();
    ASSERT_GE(acknowledged, start) << "the child never saved before the deadline";

    std::string error;
    auto store = engine::open_sqlite_store(path.string(), &error);
    ASSERT_NE(store, nullptr) << "the killed store does not reopen: " << error;
    const Record r = check_record(store->get_string("record"));
    ASSERT_TRUE(r.whole) << r.problem;
    // The save that returned true is on disk; at most the one in flight got further.
    EXPECT_GE(r.counter, acknowledged) << "a save that reported success was lost";
    EXPECT_LE(r.counter, acknowledged + 1);
    EXPECT_GE(r.counter, previous) << "the counter went backwards";
    saves += r.counter - previous;
    previous = r.counter;
  }
  std::printf("[ prefs    ] %d kills, %lld saves survived, last counter %lld\n", kRounds,
              static_cast<long long>(saves), static_cast<long long>(previous));
}

}  // namespace
