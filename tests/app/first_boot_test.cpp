// The program's first boot on an empty data folder, the boot after it, and a boot on a saved
// text that cannot be read: what each one leaves in the store on disk.
#include <gtest/gtest.h>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

TEST(FirstBoot, WritesExactlyTheFirstTimeRecordAndTheNextBootWritesNothing) {
  TempDir dir;
  const std::string data = dir.str("data");
  const fs::path db = fs::path(data) / "prefs.sqlite";
  const fs::path wal = fs::path(data) / "prefs.sqlite-wal";

  const ProgramRun first = run_program(boot(data));
  ASSERT_FALSE(first.timed_out);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_TRUE(fs::exists(db));

  std::string why;
  const std::optional<int> rows = rows_in_small_store(db.string(), why);
  ASSERT_TRUE(rows) << why;
  EXPECT_EQ(*rows, 1) << "the first boot stores the one record and nothing else";
  EXPECT_EQ(stored_text(db.string(), kRecordKey), first_time_text());
  EXPECT_FALSE(store_has(db.string(), kRecoveryKey));

  // The next boot must only read. A save of the very text that is stored would leave no trace
  // in the file (SQLite skips a row rewritten with the same bytes), so the player's record is
  // stored in a form the game never writes itself: spaced out, with a key it does not know and
  // a balance of its own. Any save replaces that with the compact form. A write lands in the
  // file at the last close (the log is folded back then), so the modification time, set far
  // back here so that a write within the same clock tick still shows, and the bytes are compared.
  nlohmann::ordered_json player = nlohmann::ordered_json::parse(first_time_text());
  player["coin"] = 250;
  player["saved_by"] = "an older build";
  const std::string player_text = player.dump(2);
  store_put(db.string(), kRecordKey, player_text);
  ASSERT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0)
      << "a closed store keeps nothing in its write-ahead log";
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 5);
  fs::last_write_time(db, long_ago);
  const std::string bytes_before = read_file(db);

  const ProgramRun second = run_program(boot(data));
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(fs::last_write_time(db), long_ago) << "the second boot wrote to the store";
  EXPECT_TRUE(read_file(db) == bytes_before) << "the second boot changed the store's bytes";
  if (fs::exists(wal)) {
    EXPECT_LE(fs::file_size(wal), 32u) << "the second boot logged a write";
  }
  EXPECT_EQ(stored_text(db.string(), kRecordKey), player_text)
      << "the second boot saved the record";
  EXPECT_EQ(second.err.find("data:"), std::string::npos)
      << "a good record loads quietly: " << second.err;
}

// A script of one tap on the left half of the screen (the sound switch of the test scene).
std::string one_sound_tap(const TempDir& dir) {
  const fs::path script = dir.path() / "tap.txt";
  write_file(script, "0.1 down 270 960\n0.1 up 270 960\n");
  return script.string();
}

TEST(FirstBoot, UnreadableTextIsReportedKeptAndCopiedAndTheNextChangeStillLosesNothing) {
  const std::string cases[] = {
      "{\"music_state\":true,\"coin\":12",  // cut short mid-write
      "not json at all",
      "{\"coin\":12,}",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    TempDir dir;
    const std::string data = dir.str("data");
    const std::string db = data + "/prefs.sqlite";
    store_put(db, kRecordKey, text);

    const ProgramRun run = run_program(boot(data));
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find(kRecordKey), std::string::npos)
        << "stderr names the record: " << run.err;
    EXPECT_NE(run.err.find("cannot be read"), std::string::npos) << run.err;
    EXPECT_EQ(stored_text(db, kRecordKey), text) << "the text is left as it was";
    EXPECT_EQ(stored_text(db, kRecoveryKey), text) << "a copy is kept beside it";

    // The player plays on: the first change saves a whole record, and the copy stays.
    const std::string content = content_with_start_scene(dir, "settings_taps.json");
    const ProgramRun tap = run_program({"--headless", "--content", content, "--data-dir", data,
                                        "--script", one_sound_tap(dir), "--frames", "30"});
    ASSERT_EQ(tap.exit_code, 0) << tap.err;
    const std::optional<std::string> saved = stored_text(db, kRecordKey);
    ASSERT_TRUE(saved);
    EXPECT_EQ(record_problem(*saved, 12), "");
    EXPECT_FALSE(nlohmann::json::parse(*saved, nullptr, false).value("sound_state", true))
        << *saved;
    EXPECT_EQ(stored_text(db, kRecoveryKey), text) << "the copy survives the next save";
  }
}

}  // namespace
