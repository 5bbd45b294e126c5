// The SQLite preference store on real files: values come back byte for byte (also after a
// reopen), a damaged store is set aside whole and rebuilt from its backup, a database of other
// data is refused and left exactly as it was, and a save the disk refuses is reported without
// losing what was saved before.
#include <gtest/gtest.h>

#include "support/log_capture.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

namespace {

using qf_test::LogCapture;

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class SqliteStore : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ =
        fs::temp_directory_path() / ("qf_prefs_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<engine::PreferenceStore> open(const fs::path& path) {
    std::string error;
    auto store = engine::open_sqlite_store(path.string(), &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  fs::path dir_;
};

TEST_F(SqliteStore, ValuesRoundTripExactlyAndSurviveAReopen) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"record", R"({"coins":120,"level":7,"skins":[0,3]})"},
      {"empty", ""},
      {"unicode", "Pfeil \xe2\x9e\x9c \xe7\x9f\xa2 \xf0\x9f\x8f\xb9 \xc3\xa9t\xc3\xa9"},
      {"quotes'); DROP TABLE prefs; --", "it's \"quoted\"; and; semicolons"},
      {std::string("nul\0key", 7), std::string("before\0after", 12)},
      {"large", std::string(100 * 1024, 'x') + "end"},
  };
  // Nested folders that do not exist yet: the first run of the game on a fresh machine.
  const fs::path path = dir_ / "user" / "data" / "prefs.sqlite";
  {
    auto store = open(path);
    ASSERT_NE(store, nullptr);
    for (const auto& [key, value] : cases) ASSERT_TRUE(store->set_string(key, value)) << key;
    for (const auto& [key, value] : cases) {
      EXPECT_TRUE(store->has_key(key)) << key;
      EXPECT_EQ(store->get_string(key), value) << key;
    }
    EXPECT_FALSE(store->has_key("never-set"));
    EXPECT_EQ(store->get_string("never-set"), std::nullopt);
    EXPECT_EQ(store->get_string("RECORD"), std::nullopt) << "keys are case-sensitive";
  }
  auto reopened = open(path);
  ASSERT_NE(reopened, nullptr);
  for (const auto& [key, value] : cases) EXPECT_EQ(reopened->get_string(key), value) << key;
  EXPECT_FALSE(reopened->has_key("never-set"));
}

TEST_F(SqliteStore, OverwriteKeepsOnlyTheLatestValue) {
  const fs::path path = dir_ / "prefs.sqlite";
  {
    auto store = open(path);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->set_string("record", std::string(5000, 'a')));
    ASSERT_TRUE(store->set_string("other", "untouched"));
    ASSERT_TRUE(store->set_string("record", "short"));
    EXPECT_EQ(store->get_string("record"), "short") << "a shorter value must not keep the old tail";
  }
  auto store = open(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->get_string("record"), "short");
  EXPECT_EQ(store->get_string("other"), "untouched");
}

// The files beside `path` whose names begin with "<store>.damaged-".
std::vector<fs::path> set_aside(const fs::path& path) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(path.parent_path()))
    if (entry.path().filename().string().rfind(path.filename().string() + ".damaged-", 0) == 0)
      found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

// A store damaged on the disk opens anyway: the damaged files are kept aside byte for byte, the
// values of the last save come back from the backup, and repair() says so.
TEST_F(SqliteStore, ADamagedStoreIsSetAsideWholeAndRebuiltFromItsBackup) {
  const std::string record = R"({"coin":120,"level":7})";
  std::string noise(12 * 1024, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  struct Case {
    const char* name;
    std::string (*damage)(const std::string& store, const std::string& noise);
    const char* damaged_side;  // "" for the store file itself
  };
  const Case cases[] = {
      {"random bytes", [](const std::string&, const std::string& n) { return n; }, ""},
      {"cut in half",
       [](const std::string& s, const std::string&) { return s.substr(0, s.size() / 2); }, ""},
      {"cut to 100 bytes",
       [](const std::string& s, const std::string&) { return s.substr(0, 100); }, ""},
      {"empty file", [](const std::string&, const std::string&) { return std::string(); }, ""},
      {"old JSON save",
       [](const std::string&, const std::string&) {
         return std::string("{\"coins\": 12} not a database\n");
       },
       ""},
      {"fake header",
       [](const std::string&, const std::string& n) {
         return std::string("SQLite format 3\0", 16) + n;
       },
       ""},
      {"garbage journal",
       [](const std::string&, const std::string& n) { return n.substr(0, 5000); }, "-wal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / c.name / "prefs.sqlite";
    {
      auto store = open(path);
      ASSERT_NE(store, nullptr);
      ASSERT_TRUE(store->set_string("other", "kept too"));
      ASSERT_TRUE(store->set_string("record", record));
      EXPECT_EQ(store->repair(nullptr), engine::StoreRepair::none);
    }
    ASSERT_TRUE(fs::exists(path.string() + ".backup"));
    const fs::path damaged = path.string() + c.damaged_side;
    const std::string bytes = c.damage(read_bytes(path), noise);
    write_bytes(damaged, bytes);

    LogCapture log;
    std::string error;
    auto store = engine::open_sqlite_store(path.string(), &error);
    ASSERT_NE(store, nullptr) << error;
    std::string detail;
    EXPECT_EQ(store->repair(&detail), engine::StoreRepair::restored);
    EXPECT_TRUE(log.has_line_starting("prefs: ")) << detail;
    EXPECT_EQ(store->get_string("record"), record);
    EXPECT_EQ(store->get_string("other"), "kept too");
    const std::vector<fs::path> aside = set_aside(path);
    bool kept = false;
    for (const fs::path& p : aside)
      kept = kept || (p.string().ends_with(c.damaged_side) && read_bytes(p) == bytes);
    EXPECT_TRUE(kept) << "the damaged file was not kept aside as it was: "
                      << ::testing::PrintToString(aside);
    ASSERT_TRUE(store->set_string("record", "after"));
    store.reset();
    auto again = open(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->repair(nullptr), engine::StoreRepair::none) << "repaired once, then healthy";
    EXPECT_EQ(again->get_string("record"), "after");
  }
}

TEST_F(SqliteStore, WithTheBackupUnreadableTooTheStoreStartsEmptyAndSaysSo) {
  const fs::path path = dir_ / "prefs.sqlite";
  {
    auto store = open(path);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->set_string("record", "progress"));
  }
  write_bytes(path, std::string(3000, 'x'));
  write_bytes(path.string() + ".backup", "{\"record\": cut sho");
  LogCapture log;
  auto store = open(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->repair(nullptr), engine::StoreRepair::lost);
  EXPECT_FALSE(store->has_key("record"));
  const std::vector<fs::path> aside = set_aside(path);
  ASSERT_EQ(aside.size(), 2u) << ::testing::PrintToString(aside);
  EXPECT_EQ(read_bytes(aside[0]), std::string(3000, 'x'));
  EXPECT_EQ(read_bytes(aside[1]), "{\"record\": cut sho") << "the unreadable backup is kept too";
}

// A value no save could have written (a grown record: a million skins) would cost the start
// seconds to read: the store holding it is damaged like any other and set aside.
TEST_F(SqliteStore, AValueLongerThanAnySaveWritesMarksTheStoreDamaged) {
  const fs::path path = dir_ / "prefs.sqlite";
  {
    auto store = open(path);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->set_string("record", "good"));
    EXPECT_FALSE(store->set_string("record", std::string(engine::kMaxStoredTextBytes + 1, 'x')))
        << "a save this long is refused on the way in";
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::string grown = "{\"skins\":[";
  for (int i = 0; i < 1000000; ++i) grown += i ? ",{}" : "{}";
  grown += "]}";
  const std::string sql = "UPDATE prefs SET value = '" + grown + "' WHERE key = 'record'";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  LogCapture log;
  auto store = open(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->repair(nullptr), engine::StoreRepair::restored);
  EXPECT_EQ(store->get_string("record"), "good");
  EXPECT_EQ(set_aside(path).size(), 1u);
}

TEST_F(SqliteStore, AHealthyDatabaseOfOtherDataIsRefusedAndLeftUntouched) {
  const fs::path path = dir_ / "prefs.sqlite";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE photos(x); INSERT INTO photos VALUES(1)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string bytes = read_bytes(path);
  std::string error;
  EXPECT_EQ(engine::open_sqlite_store(path.string(), &error), nullptr);
  EXPECT_EQ(error.rfind("prefs: " + path.string() + " is not a preference store: ", 0), 0u)
      << error;
  EXPECT_EQ(read_bytes(path), bytes);
  EXPECT_TRUE(set_aside(path).empty());
}

// The journal is folded back after every save: a thousand saves leave the folder as small as
// the first one did (it grew to megabytes when the log was folded only at a clean exit).
TEST_F(SqliteStore, AThousandSavesKeepTheFolderSmall) {
  const fs::path path = dir_ / "prefs.sqlite";
  auto store = open(path);
  ASSERT_NE(store, nullptr);
  std::string record(1024, 'r');
  for (int i = 0; i < 1000; ++i) {
    record[static_cast<std::size_t>(i) % record.size()] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(store->set_string("record", record));
  }
  std::uintmax_t total = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) total += entry.file_size();
  EXPECT_LT(total, 256u * 1024u);
  EXPECT_LE(fs::file_size(path.string() + "-wal"), 64u * 1024u);
  EXPECT_EQ(store->backup_string("record"), record);
}

TEST_F(SqliteStore, PathsThatCannotHoldAStoreGiveAnError) {
  write_bytes(dir_ / "a_file", "x");
  fs::create_directories(dir_ / "a_folder");
  const std::vector<fs::path> cases = {dir_ / "a_folder", dir_ / "a_file" / "prefs.sqlite", ""};
  for (const fs::path& path : cases) {
    SCOPED_TRACE(path.string());
    std::string error;
    EXPECT_EQ(engine::open_sqlite_store(path.string(), &error), nullptr);
    EXPECT_EQ(error.rfind("prefs: ", 0), 0u) << error;
  }
  EXPECT_EQ(read_bytes(dir_ / "a_file"), "x");
}

// The disk refuses the write (file size limit, as on a full disk): the save reports failure
// with a prefs: line, the value saved before is still there, and the store recovers once
// space is back. Runs in a child so the size limit cannot touch the test runner's own files.
TEST_F(SqliteStore, AFailedSaveIsReportedAndLosesNothing) {
  const fs::path path = dir_ / "prefs.sqlite";
  {
    auto store = open(path);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->set_string("record", "saved before"));
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int result = 0;
    {
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG instead
      LogCapture log;
      auto store = engine::open_sqlite_store(path.string(), nullptr);
      if (!store) _exit(100);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      const rlimit old_limit = limit;
      limit.rlim_cur = 64 * 1024;
      setrlimit(RLIMIT_FSIZE, &limit);
      if (store->set_string("record", std::string(256 * 1024, 'z'))) result |= 1;
      if (!log.has_line_starting("prefs: ")) result |= 2;
      if (store->get_string("record") != "saved before") result |= 4;
      setrlimit(RLIMIT_FSIZE, &old_limit);
      if (!store->set_string("record", "saved after")) result |= 8;
    }
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
  const int result = WEXITSTATUS(status);
  ASSERT_NE(result, 100) << "the child could not open the store";
  EXPECT_FALSE(result & 1) << "a save past the size limit claimed success";
  EXPECT_FALSE(result & 2) << "the failed save logged no prefs: line";
  EXPECT_FALSE(result & 4) << "the failed save damaged the value saved before";
  EXPECT_FALSE(result & 8) << "the store did not recover once the disk had room again";

  auto store = open(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->get_string("record"), "saved after");
}

// Two copies of the game on one data folder would take turns overwriting each other's record:
// the second open is refused with a word that says why, until the first store closes.
TEST_F(SqliteStore, ASecondOpenOnTheSamePathIsRefusedUntilTheFirstCloses) {
  const fs::path path = dir_ / "prefs.sqlite";
  auto first = open(path);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->set_string("record", "first copy"));
  std::string error;
  EXPECT_EQ(engine::open_sqlite_store(path.string(), &error), nullptr);
  EXPECT_NE(error.find("another copy of the game is already using"), std::string::npos) << error;

  // Another process is refused the same way (the lock is the file's, not the process's).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string e;
    const bool opened = engine::open_sqlite_store(path.string(), &e) != nullptr;
    _exit(opened ? 1 : e.find("another copy") != std::string::npos ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the second process opened it; 2: wrong error";

  first.reset();
  auto again = open(path);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->get_string("record"), "first copy");
}

// A store in a folder that cannot be written is opened for reading, so the record still loads,
// and says why every save fails; it is not called "not a preference store". Runs in a child
// that drops root, since root writes where the folder's modes say no.
TEST_F(SqliteStore, AReadOnlyFolderIsReadAndNamedNotRefused) {
  const fs::path path = dir_ / "prefs.sqlite";
  {
    auto store = open(path);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->set_string("record", "saved before"));
  }
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    int result = 0;
    {
      LogCapture log;
      std::string error;
      auto store = engine::open_sqlite_store(path.string(), &error);
      if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        _exit(101);
      }
      std::string why;
      if (!store->read_only(&why)) result |= 1;
      if (why.find("cannot be written") == std::string::npos &&
          why.find("read-only") == std::string::npos)
        result |= 2;
      if (store->get_string("record") != "saved before") result |= 4;
      if (store->set_string("record", "lost")) result |= 8;
      if (log.any_containing("is not a preference store")) result |= 16;
    }
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  fs::permissions(dir_, fs::perms::owner_all);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
  const int result = WEXITSTATUS(status);
  ASSERT_NE(result, 100) << "could not drop root";
  ASSERT_NE(result, 101) << "the read-only store was refused";
  EXPECT_FALSE(result & 1) << "the store did not say it is read-only";
  EXPECT_FALSE(result & 2) << "the reason does not name the folder or file";
  EXPECT_FALSE(result & 4) << "the record could not be read";
  EXPECT_FALSE(result & 8) << "a save claimed success";
  EXPECT_FALSE(result & 16) << "called not a preference store";
  auto store = open(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->get_string("record"), "saved before");
}

}  // namespace
