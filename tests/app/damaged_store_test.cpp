// The game on a data folder whose store was damaged on the disk: every kind of damage still
// starts the game, keeps the damaged file aside as it was, and brings the last good progress
// back from the backup. Without a backup that reads, the game starts afresh and says so.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

// The damaged store's files kept beside the new one.
std::vector<fs::path> kept_aside(const std::string& data) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.path().filename().string().rfind("prefs.sqlite.damaged-", 0) == 0)
      found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

std::string noise(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  return bytes;
}

// A first boot, then progress saved the way the game saves it (which also writes the backup).
std::string boot_with_progress(const std::string& data) {
  const ProgramRun first = run_program(boot(data));
  EXPECT_EQ(first.exit_code, 0) << first.err;
  nlohmann::ordered_json player = nlohmann::ordered_json::parse(first_time_text());
  player["coin"] = 777;
  player["realy_level"] = 3;
  const std::string text = player.dump();
  store_put(data + "/prefs.sqlite", kRecordKey, text);
  return text;
}

TEST(DamagedStore, EveryDamageStartsTheGameKeepsTheFileAsideAndBringsTheProgressBack) {
  struct Case {
    const char* name;
    const char* file;  // which file is damaged
    std::string (*damage)(const std::string& bytes);
  };
  const Case cases[] = {
      {"random bytes", "prefs.sqlite",
       [](const std::string& b) {
         std::string out = b;
         const std::string n = noise(12 * 1024);
         out.replace(0, std::min(out.size(), n.size()),
                     n.substr(0, std::min(out.size(), n.size())));
         return out;
       }},
      {"cut in half", "prefs.sqlite",
       [](const std::string& b) { return b.substr(0, b.size() / 2); }},
      {"cut to 100 bytes", "prefs.sqlite", [](const std::string& b) { return b.substr(0, 100); }},
      {"empty file", "prefs.sqlite", [](const std::string&) { return std::string(); }},
      {"garbage journal", "prefs.sqlite-wal", [](const std::string&) { return noise(8000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string data = dir.str("data");
    const std::string progress = boot_with_progress(data);
    const fs::path damaged = fs::path(data) / c.file;
    const std::string bytes = c.damage(fs::exists(damaged) ? read_file(damaged) : std::string());
    write_file(damaged, bytes);

    const ProgramRun run = run_program(boot(data));
    ASSERT_FALSE(run.timed_out);
    ASSERT_EQ(run.exit_code, 0) << "the game did not start: " << run.err;
    EXPECT_NE(run.err.find("prefs:"), std::string::npos) << "the repair went unsaid";
    EXPECT_EQ(stored_text(data + "/prefs.sqlite", kRecordKey), progress);
    const std::vector<fs::path> aside = kept_aside(data);
    const bool kept = std::any_of(aside.begin(), aside.end(), [&](const fs::path& p) {
      return p.string().ends_with(std::string(c.file).substr(12)) && read_file(p) == bytes;
    });
    EXPECT_TRUE(kept) << ::testing::PrintToString(aside);
  }
}

TEST(DamagedStore, WithNoBackupThatReadsTheGameStartsAfreshAndKeepsBoth) {
  TempDir dir;
  const std::string data = dir.str("data");
  boot_with_progress(data);
  write_file(fs::path(data) / "prefs.sqlite", noise(4096));
  write_file(fs::path(data) / "prefs.sqlite.backup", "{\"KestrelMoss");

  const ProgramRun run = run_program(boot(data));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("starts empty"), std::string::npos) << run.err;
  EXPECT_EQ(stored_text(data + "/prefs.sqlite", kRecordKey), first_time_text());
  EXPECT_EQ(kept_aside(data).size(), 2u) << "the store and its unreadable backup are both kept";
}

// A record grown past any size a save writes (a million skins) is refused at once, not read
// for minutes, and the last good record comes back.
TEST(DamagedStore, AMillionEntrySkinsListIsRefusedAndTheLastGoodRecordComesBack) {
  TempDir dir;
  const std::string data = dir.str("data");
  const std::string progress = boot_with_progress(data);
  std::string grown = R"({"coin":5,"skins":[)";
  for (int i = 0; i < 1000000; ++i) grown += i ? ",{\"unlock\":true}" : "{\"unlock\":true}";
  grown += "]}";
  {
    // Past what the store takes from a save: written beside the game's own code.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data + "/prefs.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* put = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "UPDATE prefs SET value = ?1 WHERE key = ?2", -1, &put, nullptr),
        SQLITE_OK);
    sqlite3_bind_text(put, 1, grown.c_str(), static_cast<int>(grown.size()), SQLITE_STATIC);
    sqlite3_bind_text(put, 2, kRecordKey.c_str(), -1, SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(put), SQLITE_DONE);
    sqlite3_finalize(put);
    sqlite3_close(db);
  }
  const ProgramRun run = run_program(boot(data));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(stored_text(data + "/prefs.sqlite", kRecordKey), progress);
  EXPECT_EQ(kept_aside(data).size(), 1u);
}

}  // namespace
