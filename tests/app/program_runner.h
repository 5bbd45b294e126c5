#pragma once
// Runs the built quiverfall program the way a player's shell would, in throwaway folders, and
// reads back what it printed, its exit code and the store it left behind.
//
//   Sections: temporary folders / running the program / the store on disk / the saved record.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/prefs/preference_store.h"
#include "support/hang_guard.h"
#include "support/record_key.h"
#include "support/skin_table.h"

extern char** environ;

namespace qf_app_test {

namespace fs = std::filesystem;
using qf_test::skins_text_from_table;

/// What a program run gets before it counts as hung (stretched by QF_TEST_TIME_SCALE): a run
/// that takes a few seconds alone can take a minute on two loaded cores under the sanitizers.
inline constexpr std::chrono::minutes kProgramHangGuard{5};

using qf_test::kRecordKey;

inline const std::string kRecoveryKey = kRecordKey + ".unreadable";

/// The short session maps and layouts the end-to-end tests play.
inline const fs::path kSession = fs::path(QF_SOURCE_DIR) / "tests" / "fixtures" / "session";

/// A headless start of the program on the data folder `data`, stopping after `frames` frames.
inline std::vector<std::string> boot(const std::string& data, const std::string& frames = "10") {
  return {"--headless", "--data-dir", data, "--frames", frames};
}

// ---- temporary folders ----------------------------------------------------------------------

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qf_app_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string str(const std::string& child = "") const {
    return child.empty() ? path_.string() : (path_ / child).string();
  }

 private:
  fs::path path_;
};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

/// A content folder that is the game's own except for its start scene, which is the given
/// file of tests/fixtures/app/. Everything else is linked, so templates and tables are the real
/// ones.
inline std::string content_with_start_scene(const TempDir& dir, const std::string& scene_file) {
  const fs::path real = fs::path(QF_SOURCE_DIR) / "content";
  const fs::path root = dir.path() / "content";
  fs::create_directories(root / "scenes");
  for (const auto& entry : fs::directory_iterator(real))
    if (entry.path().filename() != "scenes")
      fs::create_symlink(entry.path(), root / entry.path().filename());
  fs::create_symlink(fs::path(QF_SOURCE_DIR) / "tests" / "fixtures" / "app" / scene_file,
                     root / "scenes" / "Start.json");
  return root.string();
}

// ---- running the program --------------------------------------------------------------------

struct ProgramRun {
  int exit_code = -1;  // -1 when it did not exit by itself
  int signal = 0;
  bool timed_out = false;
  std::string out;
  std::string err;
  /// Standard output split into lines (no empty trailing line).
  std::vector<std::string> out_lines() const {
    std::vector<std::string> lines;
    std::istringstream s(out);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
  }
};

/// A started program whose output goes to files in `log_dir`.
class Process {
 public:
  Process(const std::vector<std::string>& args, const fs::path& log_dir)
      : out_(log_dir / "stdout.txt"), err_(log_dir / "stderr.txt") {
    std::vector<std::string> all = {QF_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  void kill_now() {
    if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
  }

  /// Waits for the exit; past `limit` (a hang guard, stretched by QF_TEST_TIME_SCALE) the
  /// program is killed and the run marked timed out.
  ProgramRun wait(std::chrono::milliseconds limit = kProgramHangGuard) {
    ProgramRun run;
    if (pid_ <= 0) {
      run.err = "could not start " QF_BINARY;
      return run;
    }
    const auto deadline = qf_test::hang_deadline(limit);
    int status = 0;
    for (;;) {
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        run.timed_out = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reaped_ = true;
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = read_file(out_);
    run.err = read_file(err_);
    return run;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  fs::path out_, err_;
};

/// Runs the program to its end. Its output files go to a folder of their own, never the data
/// folder.
inline ProgramRun run_program(const std::vector<std::string>& args,
                              std::chrono::milliseconds limit = kProgramHangGuard) {
  TempDir logs;
  Process p(args, logs.path());
  return p.wait(limit);
}

// ---- the store on disk ----------------------------------------------------------------------

/// Reads one key with the game's own store code; nullopt when the key is absent.
inline std::optional<std::string> stored_text(const std::string& db, const std::string& key,
                                              std::string* error = nullptr) {
  auto store = engine::open_sqlite_store(db, error);
  if (!store) return std::nullopt;
  return store->get_string(key);
}

inline bool store_has(const std::string& db, const std::string& key) {
  auto store = engine::open_sqlite_store(db, nullptr);
  return store && store->has_key(key);
}

inline void store_put(const std::string& db, const std::string& key, const std::string& value) {
  std::string error;
  auto store = engine::open_sqlite_store(db, &error);
  if (!store) throw std::runtime_error(error);
  if (!store->set_string(key, value)) throw std::runtime_error("cannot store " + key);
}

/// Rows of the store's one table, read from the closed file itself (the SQLite file format): the
/// prefs table is the first one created, so its b-tree is rooted on page 2, and a store of a few
/// short records fits that one leaf page. nullopt with `why` when the file is not laid out so.
inline std::optional<int> rows_in_small_store(const std::string& db, std::string& why) {
  const std::string bytes = read_file(db);
  if (bytes.size() < 100 || bytes.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0) {
    why = "not an SQLite file";
    return std::nullopt;
  }
  const auto u8 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]));
  };
  size_t page_size = (u8(16) << 8) | u8(17);
  if (page_size == 1) page_size = 65536;
  const size_t page2 = page_size;
  if (bytes.size() < page2 + 8) {
    why = "no page 2 in the file";
    return std::nullopt;
  }
  if (u8(page2) != 0x0D) {
    why = "page 2 is not a table leaf page (type " + std::to_string(u8(page2)) + ")";
    return std::nullopt;
  }
  return static_cast<int>((u8(page2 + 3) << 8) | u8(page2 + 4));
}

// ---- the saved record -----------------------------------------------------------------------

/// The record's saved keys, in the order they are written.
inline const std::vector<std::string>& record_keys() {
  static const std::vector<std::string> keys = {
      "music_state",    "sound_state",   "vibrate_state", "default_model_level", "realy_level",
      "arrow_increase", "coin_increase", "coin",          "choice_arrow",        "skins"};
  return keys;
}

inline std::string first_time_text() {
  return "{\"music_state\":true,\"sound_state\":true,\"vibrate_state\":true,\"default_model_"
         "level\":0,"
         "\"realy_level\":0,\"arrow_increase\":1,\"coin_increase\":1,\"coin\":0,\"choice_arrow\":0,"
         "\"skins\":" +
         skins_text_from_table() + "}";
}

/// Empty when `text` is a whole record (every key, in order, of the right kind, and
/// `skin_count` skins of three keys each); else what is wrong with it.
inline std::string record_problem(const std::string& text, size_t skin_count) {
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(text, nullptr, false);
  if (j.is_discarded()) return "not valid JSON";
  if (!j.is_object()) return "not a JSON object";
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  if (keys != record_keys()) return "keys differ from the record's: " + text;
  for (const char* b : {"music_state", "sound_state", "vibrate_state"})
    if (!j[b].is_boolean()) return std::string(b) + " is not a bool";
  for (const char* n : {"default_model_level", "realy_level", "arrow_increase", "coin_increase",
                        "coin", "choice_arrow"})
    if (!j[n].is_number_integer()) return std::string(n) + " is not a whole number";
  if (!j["skins"].is_array() || j["skins"].size() != skin_count)
    return "skins is not a list of " + std::to_string(skin_count);
  for (const auto& s : j["skins"]) {
    std::vector<std::string> skin_keys;
    for (auto it = s.begin(); it != s.end(); ++it) skin_keys.push_back(it.key());
    if (skin_keys != std::vector<std::string>{"unlock_type", "unlock", "unlock_need"})
      return "a skin has other keys: " + s.dump();
  }
  return {};
}

}  // namespace qf_app_test
