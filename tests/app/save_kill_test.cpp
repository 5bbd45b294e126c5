// A save is never lost or torn: the program taps the sound and vibration switches of a test
// scene many times a second, each tap saving the whole record, and is SIGKILLed at random
// moments, round after round on the same data folder. After every kill the store opens and
// holds a whole record.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

// One tap every other frame, the left half (sound) and the right half (vibration) of the screen
// in turn, for far longer than any round lasts.
std::string write_tap_script(const TempDir& dir) {
  std::string text = "# tapping the two switches of tests/fixtures/app/settings_taps.json\n";
  char line[64];
  for (int i = 0; i < 4000; ++i) {
    const double t = 0.05 + i / 30.0;
    const int x = i % 2 ? 810 : 270;
    std::snprintf(line, sizeof line, "%.4f down %d 960\n%.4f up %d 960\n", t, x, t, x);
    text += line;
  }
  const fs::path path = dir.path() / "taps.txt";
  write_file(path, text);
  return path.string();
}

// The record without the two switches the taps flip: it must stay the first-time one.
nlohmann::json untouched_part(const std::string& text) {
  nlohmann::json j = nlohmann::json::parse(text);
  j.erase("sound_state");
  j.erase("vibrate_state");
  return j;
}

TEST(SaveUnderKill, TheStoredRecordIsWholeAfterEveryKill) {
  TempDir dir;
  const std::string content = content_with_start_scene(dir, "settings_taps.json");
  const std::string script = write_tap_script(dir);
  const std::string data = dir.str("data");
  const std::string db = data + "/prefs.sqlite";
  // Every save replaces the backup beside the store with a new file: a few new ones since the
  // round began mean the taps are being saved (the journal itself is emptied after each save).
  const std::string backup = db + ".backup";
  const auto backup_file = [&backup] {
    struct stat st {};
    return ::stat(backup.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  constexpr int kSavesSeen = 3;

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const nlohmann::json first_time = untouched_part(first_time_text());

  int rounds_killed_while_saving = 0;
  int records_seen = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir logs;
    Process game({"--headless", "--content", content, "--data-dir", data, "--script", script,
                  "--frames", "20000"},
                 logs.path());
    ASSERT_TRUE(game.started());
    if (round == 0) {
      // Anywhere in the first boot: opening the store, the first-time saves, the first taps.
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random)));
    } else {
      const auto give_up = qf_test::hang_deadline(std::chrono::minutes(2));
      int saves_seen = 0;
      for (ino_t last = backup_file();
           saves_seen < kSavesSeen && std::chrono::steady_clock::now() < give_up;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (const ino_t now = backup_file(); now != last) ++saves_seen, last = now;
      }
      if (saves_seen >= kSavesSeen) ++rounds_killed_while_saving;
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(0, 200000)(random)));
    }
    game.kill_now();
    const ProgramRun run = game.wait();
    ASSERT_EQ(run.signal, SIGKILL)
        << "the program ended before the kill (exit " << run.exit_code << "): " << run.err;

    std::string error;
    auto store = engine::open_sqlite_store(db, &error);
    ASSERT_TRUE(store) << "the store does not open after the kill: " << error;
    const std::optional<std::string> text = store->get_string(kRecordKey);
    store.reset();  // closed before the next round starts
    if (!text) {
      EXPECT_EQ(records_seen, 0) << "a record once saved is gone";
      continue;
    }
    ++records_seen;
    ASSERT_EQ(record_problem(*text, 12), "") << *text;
    EXPECT_EQ(untouched_part(*text), first_time) << "only the two switches were tapped: " << *text;
    EXPECT_FALSE(store_has(db, kRecoveryKey)) << "a torn text was found and set aside";
  }
  EXPECT_GE(records_seen, 7);
  // Most kills must land while taps are being saved, or the test shows little.
  EXPECT_GE(rounds_killed_while_saving, 5);
}

}  // namespace
