/*
 * Checks a folder that reads and writes files by plain name only, keeping some names for itself.
 * The fixture makes a real folder under the system's temporary directory, opens it with a list of
 * kept names and removes it afterwards. One test tries refused names and the names just beyond
 * each rule; the other replaces a file and reads it back through a size cap.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/storage/data_folder.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  Folder() {
    root = fs::temp_directory_path() / ("qf_folder_" + std::to_string(::getpid()));
    // The process id keeps runs side by side apart, and clearing first drops what a run with the
    // same id left behind.
    fs::remove_all(root);
    fs::create_directories(root / "data");
    folder = engine::open_local_data_folder((root / "data").string(),
                                            {"prefs.sqlite*", "id", "session-*"});
  }
  ~Folder() { fs::remove_all(root); }
  fs::path root;
  std::unique_ptr<engine::DataFolder> folder;
};

TEST(DataFolder, OnlyPlainNamesBecomeFiles) {
  Folder f;
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  const std::string long_name(129, 'a');
  // The length is given because the constructor would otherwise stop at the nul and test a plain
  // "a".
  const std::string with_nul("a\0b", 3);
  const char* refused[] = {"",
                           ".",
                           "..",
                           "../x.gif",
                           "a/b.gif",
                           "/tmp/x.gif",
                           "a\\b.gif",
                           ".hidden",
                           "tab\there",
                           "prefs.sqlite",
                           "prefs.sqlite.backup",
                           "prefs.sqlite.damaged-20260101-000000",
                           "id",
                           "session-1.txt",
                           "session-"};
  std::vector<std::string> names(std::begin(refused), std::end(refused));
  names.push_back(long_name);
  names.push_back(with_nul);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(f.folder->is_plain_name(name));
    EXPECT_FALSE(f.folder->write_replacing(name, bytes, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(f.folder->read(name, 100, error));
  }
  EXPECT_TRUE(fs::is_empty(f.root / "data"));
  // The root holds "data" alone, so "../x.gif" did not land one level up either.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.root), fs::directory_iterator()), 1);
  EXPECT_TRUE(f.folder->is_plain_name(std::string(128, 'a')));
  EXPECT_TRUE(f.folder->is_plain_name("game..gif"));
  EXPECT_TRUE(f.folder->is_plain_name("prefs.sqlit")) << "a kept prefix, not a kept word";
  EXPECT_TRUE(f.folder->is_plain_name("id.gif")) << "a name without '*' is kept only whole";
  EXPECT_TRUE(f.folder->is_plain_name("session.gif")) << "a family keeps only what it begins";
}

TEST(DataFolder, ReplacingWritesTheWholeFileAndLeavesNothingAside) {
  Folder f;
  std::string error;
  ASSERT_TRUE(f.folder->write_replacing("a.gif", std::vector<std::uint8_t>{1, 2, 3}, error));
  ASSERT_TRUE(f.folder->write_replacing("a.gif", std::vector<std::uint8_t>{9, 8}, error));
  auto back = f.folder->read("a.gif", 100, error);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (std::vector<std::uint8_t>{9, 8}));
  EXPECT_EQ(std::distance(fs::directory_iterator(f.root / "data"), fs::directory_iterator()), 1);
  // The file holds two bytes after the second write, so a cap of one makes the read fail rather
  // than return a cut-off file.
  EXPECT_FALSE(f.folder->read("a.gif", 1, error));  // over the cap
  EXPECT_NE(error.find("larger"), std::string::npos);
  EXPECT_FALSE(f.folder->exists("missing.gif"));
}

}  // namespace
