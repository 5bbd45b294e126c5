// The preference store on SQLite: one table of key -> text, every set its own transaction.
//
// Sections: statement helpers / the store / opening (checks before anything is written).
//
// Journal: WAL with synchronous=FULL. A SIGKILL can never tear or lose a committed value in
// either WAL or rollback (DELETE) mode: a commit is in the kernel's page cache once sqlite
// returns, and a half-written transaction is ignored (WAL frames without a commit record) or
// rolled back (hot journal) by the next open. FULL is what also carries the last commit
// through a power cut or OS crash: in WAL mode it fsyncs the log on every commit. WAL then
// costs one append and one fsync per save, where DELETE+FULL writes a journal, the database
// and the folder entry with several fsyncs, which matters when the game saves on the main loop.
// The log is folded back into the database after every save: a phone kills a game rather than
// closing it, so waiting for a clean exit (or 1000 pages) let it grow to megabytes, and on a
// nearly full disk the next win no longer fitted. Folding restarts the log in place, so a save
// reuses the blocks the one before it took, and the exclusive locking mode keeps the log's
// index in memory: on a nearly full disk a session's saves need no new space.
//
// After each save the values are also written to a backup file (store_backup.h); a store that
// will not open is set aside whole (store_aside.h) and rebuilt from that copy.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/store_aside.h"
#include "platform/prefs/store_backup.h"

namespace engine {
namespace {

// ---- statement helpers -------------------------------------------------------------------

// How long a save waits for another process (a second copy of the game on the same data
// folder) to finish its write. Short: a save blocks the frame that makes it.
constexpr int kBusyTimeoutMs = 1000;

struct StatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DatabaseDeleter {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

std::string db_error(sqlite3* db) { return sqlite3_errmsg(db); }

Statement prepare(sqlite3* db, const char* sql, std::string* error) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    if (error) *error = db_error(db);
    sqlite3_finalize(s);
    return nullptr;
  }
  return Statement(s);
}

// Clears bindings and the cursor when a call is done with a reused statement, on every path.
class Use {
 public:
  explicit Use(sqlite3_stmt* s) : s_(s) {}
  ~Use() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

 private:
  sqlite3_stmt* s_;
};

bool bind_text(sqlite3_stmt* s, int index, const std::string& text) {
  return sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
         SQLITE_OK;
}

// ---- one copy of the game per store ----------------------------------------------------------

// An exclusive advisory lock on "<store>.lock", held while the store is open. SQLite's own
// locks last one transaction; this one lasts the session, so a second copy of the game on the
// same data folder cannot take turns overwriting the first one's record.
class FolderLock {
 public:
  FolderLock() = default;
  explicit FolderLock(int fd) : fd_(fd) {}
  FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FolderLock& operator=(FolderLock&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }

  /// Takes the lock; false with `error` set when another process (or store) holds it.
  static bool take(const std::string& store_path, FolderLock& out, std::string& error) {
    const std::string path = store_path + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = "cannot create the lock file " + path + ": " + std::strerror(errno);
      return false;
    }
    FolderLock lock(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      error = errno == EWOULDBLOCK ? "another copy of the game is already using " + store_path +
                                         "; close it first (or give this one its own --data-dir)"
                                   : "cannot lock " + path + ": " + std::strerror(errno);
      return false;
    }
    out = std::move(lock);
    return true;
  }

 private:
  int fd_ = -1;
};

// ---- the store ---------------------------------------------------------------------------

class SqliteStore : public PreferenceStore {
 public:
  SqliteStore(Database db, std::string path, Statement get, Statement has, Statement set,
              Statement all, FolderLock lock, std::string read_only_why)
      : db_(std::move(db)),
        path_(std::move(path)),
        get_(std::move(get)),
        has_(std::move(has)),
        set_(std::move(set)),
        all_(std::move(all)),
        lock_(std::move(lock)),
        read_only_why_(std::move(read_only_why)) {}

  void set_repair(StoreRepair repair, std::string detail) {
    repair_ = repair;
    repair_detail_ = std::move(detail);
  }
  StoreRepair repair(std::string* detail) const override {
    if (detail) *detail = repair_detail_;
    return repair_;
  }

  std::optional<std::string> backup_string(const std::string& key) override {
    std::string error;
    const auto values = read_store_backup(path_, error);
    if (!values) return std::nullopt;
    auto it = values->find(key);
    if (it == values->end()) return std::nullopt;
    return it->second;
  }

  bool read_only(std::string* why) const override {
    if (why) *why = read_only_why_;
    return !read_only_why_.empty();
  }

  bool has_key(const std::string& key) override {
    std::lock_guard lock(mutex_);
    Use use(has_.get());
    const int rc = bind_text(has_.get(), 1, key) ? sqlite3_step(has_.get()) : SQLITE_ERROR;
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail_read(key);
    return false;
  }

  std::optional<std::string> get_string(const std::string& key) override {
    std::lock_guard lock(mutex_);
    Use use(get_.get());
    const int rc = bind_text(get_.get(), 1, key) ? sqlite3_step(get_.get()) : SQLITE_ERROR;
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
      fail_read(key);
      return std::nullopt;
    }
    // Ask for the text before its size: the size is only right once the text is converted.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get_.get(), 0));
    const int bytes = sqlite3_column_bytes(get_.get(), 0);
    if (!text) return std::string();
    return std::string(text, static_cast<std::size_t>(bytes));
  }

  bool set_string(const std::string& key, const std::string& value) override {
    std::lock_guard lock(mutex_);
    if (!read_only_why_.empty()) {
      log_error("prefs: cannot save '" + key + "': " + read_only_why_);
      return false;
    }
    if (value.size() > kMaxStoredTextBytes) {
      log_error("prefs: cannot save '" + key + "': the text is " + std::to_string(value.size()) +
                " bytes, more than the " + std::to_string(kMaxStoredTextBytes) +
                " a value may take");
      return false;
    }
    {
      Use use(set_.get());
      // A lone statement in autocommit mode is one transaction: the row is replaced whole or
      // not at all.
      if (!bind_text(set_.get(), 1, key) || !bind_text(set_.get(), 2, value) ||
          sqlite3_step(set_.get()) != SQLITE_DONE) {
        log_error("prefs: cannot save '" + key + "' to " + path_ + ": " + db_error(db_.get()));
        return false;
      }
    }
    fold_journal();
    keep_backup();
    return true;
  }

  /// Every key and value, for the backup.
  std::optional<std::map<std::string, std::string>> all_values() {
    Use use(all_.get());
    std::map<std::string, std::string> values;
    int rc;
    while ((rc = sqlite3_step(all_.get())) == SQLITE_ROW) {
      const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all_.get(), 0));
      const int key_bytes = sqlite3_column_bytes(all_.get(), 0);
      const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(all_.get(), 1));
      const int value_bytes = sqlite3_column_bytes(all_.get(), 1);
      values[std::string(key ? key : "", static_cast<std::size_t>(key_bytes))] =
          std::string(value ? value : "", static_cast<std::size_t>(value_bytes));
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    return values;
  }

  /// Writes `values` in one transaction (a store rebuilt from its backup), then backs up.
  bool put_all(const std::map<std::string, std::string>& values, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!run_plain("BEGIN IMMEDIATE", error)) return false;
    for (const auto& [key, value] : values) {
      Use use(set_.get());
      if (!bind_text(set_.get(), 1, key) || !bind_text(set_.get(), 2, value) ||
          sqlite3_step(set_.get()) != SQLITE_DONE) {
        error = db_error(db_.get());
        std::string ignored;
        run_plain("ROLLBACK", ignored);
        return false;
      }
    }
    if (!run_plain("COMMIT", error)) return false;
    fold_journal();
    keep_backup();
    return true;
  }

 private:
  void fail_read(const std::string& key) {
    log_error("prefs: cannot read '" + key + "' from " + path_ + ": " + db_error(db_.get()));
  }

  bool run_plain(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : db_error(db_.get());
    sqlite3_free(message);
    return false;
  }

  // Folds the log back into the database and empties it. A failure (a reader elsewhere) only
  // leaves the log for the next save to fold; the saved value is safe in it either way.
  void fold_journal() {
    // RESTART, not TRUNCATE: the next save writes over the log's own blocks from the start, so
    // on a full disk it needs no new space at all.
    const int rc =
        sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
      log_warning("prefs: cannot fold the journal of " + path_ + " back: " + db_error(db_.get()));
  }

  // The save itself went through; a backup that cannot be written (a full disk) keeps the
  // previous one, which is still a good record, and is said once until it works again.
  void keep_backup() {
    std::string error = "cannot list the values";
    const auto values = all_values();
    if (values && write_store_backup(path_, *values, error)) {
      backup_failing_ = false;
      return;
    }
    if (!backup_failing_)
      log_warning("prefs: cannot update the backup " + backup_path_of(path_) + ": " + error);
    backup_failing_ = true;
  }

  std::mutex mutex_;  // the statements are shared; a save from a worker thread must not interleave
  Database db_;
  std::string path_;
  Statement get_;
  Statement has_;
  Statement set_;  // null when read-only
  Statement all_;
  FolderLock lock_;
  std::string read_only_why_;
  StoreRepair repair_ = StoreRepair::none;
  std::string repair_detail_;
  bool backup_failing_ = false;
};

// A read-only data folder that holds no store yet: nothing to read, nothing can be written.
class UnwritableEmptyStore : public PreferenceStore {
 public:
  explicit UnwritableEmptyStore(std::string why) : why_(std::move(why)) {}
  bool has_key(const std::string&) override { return false; }
  std::optional<std::string> get_string(const std::string&) override { return std::nullopt; }
  bool set_string(const std::string& key, const std::string&) override {
    log_error("prefs: cannot save '" + key + "': " + why_);
    return false;
  }
  bool read_only(std::string* why) const override {
    if (why) *why = why_;
    return true;
  }

 private:
  std::string why_;
};

// ---- opening -----------------------------------------------------------------------------

// What a look at an existing file found.
enum class Refusal {
  none,         // a store (or an empty database)
  foreign,      // a healthy database that holds other data: not ours to move
  damaged,      // not a database, malformed or holding what no save writes: set aside
  unreachable,  // the disk or the locks would not let us look: nothing can be said
};

struct StoreCheck {
  Refusal refusal = Refusal::none;
  std::string why;
  bool has_table = false;
};

// Whether an error SQLite gave means the file could not be reached rather than that it is bad.
// Of the disk's errors only a failed read of the file's own bytes (a bad block) is damage; a
// full disk or a side file that cannot be made says nothing about the store.
bool is_unreachable(sqlite3* db) {
  const int extended = sqlite3_extended_errcode(db);
  if (extended == SQLITE_IOERR_READ || extended == SQLITE_IOERR_SHORT_READ) return false;
  switch (extended & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
      return true;
    default:
      return false;
  }
}

StoreCheck failed(sqlite3* db, std::string why) {
  return {is_unreachable(db) ? Refusal::unreachable : Refusal::damaged, std::move(why), false};
}

// Reads the schema without writing anything: a file that is not ours is refused before the
// first byte is changed.
StoreCheck check_store(sqlite3* db) {
  std::string error;
  Statement objects = prepare(db, "SELECT type, name FROM sqlite_schema", &error);
  if (!objects) return failed(db, error);  // SQLITE_NOTADB surfaces here, at the first read
  StoreCheck result;
  int rc;
  while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
    const auto* type_text = sqlite3_column_text(objects.get(), 0);
    const auto* name_text = sqlite3_column_text(objects.get(), 1);
    const std::string type = type_text ? reinterpret_cast<const char*>(type_text) : "";
    const std::string name = name_text ? reinterpret_cast<const char*>(name_text) : "";
    if (type == "table" && name == "prefs")
      result.has_table = true;
    else if (!(type == "index" && name == "sqlite_autoindex_prefs_1"))
      return {Refusal::foreign, "it holds other data (" + type + " '" + name + "')", false};
  }
  if (rc != SQLITE_DONE) return failed(db, db_error(db));

  if (result.has_table) {
    Statement columns =
        prepare(db, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid", &error);
    if (!columns) return failed(db, error);
    std::string shape;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW)
      shape += std::string(reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0))) +
               ":" + std::to_string(sqlite3_column_int(columns.get(), 1)) + " ";
    if (rc != SQLITE_DONE) return failed(db, db_error(db));
    if (shape != "key:1 value:0 ")
      return {Refusal::foreign, "its prefs table has other columns (" + shape + ")", false};
  }

  // A damaged page deep in the table would otherwise read as a missing key later, and the
  // game would start a blank record over the player's one.
  Statement check = prepare(db, "PRAGMA quick_check", &error);
  if (!check) return failed(db, error);
  rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) return failed(db, db_error(db));
  const std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  if (verdict != "ok") return {Refusal::damaged, "it is damaged (" + verdict + ")", false};

  if (result.has_table) {
    // No save writes a value this long: one that is there was grown by damage, and reading it
    // would cost the start its time and memory.
    const std::string sql = "SELECT key FROM prefs WHERE length(CAST(value AS BLOB)) > " +
                            std::to_string(kMaxStoredTextBytes) + " LIMIT 1";
    Statement large = prepare(db, sql.c_str(), &error);
    if (!large) return failed(db, error);
    rc = sqlite3_step(large.get());
    if (rc == SQLITE_ROW)
      return {Refusal::damaged,
              "its value '" +
                  std::string(reinterpret_cast<const char*>(sqlite3_column_text(large.get(), 0))) +
                  "' is longer than " + std::to_string(kMaxStoredTextBytes) + " bytes",
              false};
    if (rc != SQLITE_DONE) return failed(db, db_error(db));
  }
  return result;
}

// Runs a statement that has no parameters and returns the first column of its first row.
bool run(sqlite3* db, const char* sql, std::string* first_value, std::string* error) {
  Statement s = prepare(db, sql, error);
  if (!s) return false;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
    if (first_value && first_value->empty() && sqlite3_column_text(s.get(), 0))
      *first_value = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
  if (rc != SQLITE_DONE) {
    *error = db_error(db);
    return false;
  }
  return true;
}

// Why the store at `path` can only be read, or "" when it can be written: the file itself, or
// the folder SQLite keeps its journal in.
std::string unwritable_reason(const std::string& path, const std::filesystem::path& parent,
                              bool exists) {
  const std::string folder = parent.empty() ? std::string(".") : parent.string();
  if (exists && ::access(path.c_str(), W_OK) != 0)
    return path + " is read-only (" + std::strerror(errno) + ")";
  if (::access(folder.c_str(), W_OK) != 0)
    return "the data folder " + folder + " cannot be written (" + std::strerror(errno) + ")";
  return {};
}

// " is not a preference store: ..." only when the file really is something else; a file the
// disk would not hand over is named as such, so the player is not told their save is foreign.
std::string describe_refusal(const StoreCheck& check) {
  return (check.refusal == Refusal::unreachable ? " cannot be read: "
                                                : " is not a preference store: ") +
         check.why;
}

// "file:" URI of a path, for the read-only flags that only a URI can carry.
std::string file_uri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (const char c : std::filesystem::absolute(path).string()) {
    if (c == '?' || c == '#' || c == '%' || static_cast<unsigned char>(c) < 0x20) {
      static const char* kHex = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      uri += c;
    }
  }
  return uri + "?" + query;
}

// Opens a store that cannot be written, for reading the record. With the journal's side files
// out of reach a write-ahead-log store can be read only as immutable, which is safe here: no
// one can write where we cannot.
std::unique_ptr<PreferenceStore> open_read_only(const std::string& path, const std::string& why,
                                                std::string* error) {
  std::string last;
  for (const char* query : {"mode=ro", "immutable=1"}) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file_uri(path, query).c_str(), &raw,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
      last = raw ? db_error(raw) : sqlite3_errstr(rc);
      continue;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    const StoreCheck check = check_store(db.get());
    if (check.refusal != Refusal::none) {
      // The log's side files cannot be made here: read the file as it stands instead.
      const int code = sqlite3_errcode(db.get()) & 0xff;
      if (code == SQLITE_CANTOPEN || code == SQLITE_READONLY) {
        last = check.why;
        continue;
      }
      // Nothing can be moved aside where nothing can be written: the store stays as it is.
      *error = "prefs: " + path + describe_refusal(check);
      return nullptr;
    }
    // A file that is an empty database (no table yet) reads as a store without keys.
    std::string ignored;
    Statement get = prepare(db.get(), "SELECT value FROM prefs WHERE key = ?1", &ignored);
    Statement has = prepare(db.get(), "SELECT 1 FROM prefs WHERE key = ?1", &ignored);
    log_error("prefs: " + path + " opened for reading only: " + why);
    if (!get || !has) return std::make_unique<UnwritableEmptyStore>(why);
    Statement all = prepare(db.get(), "SELECT key, value FROM prefs", &ignored);
    return std::make_unique<SqliteStore>(std::move(db), path, std::move(get), std::move(has),
                                         nullptr, std::move(all), FolderLock(), why);
  }
  *error = "prefs: cannot read " + path + " (" + why + "): " + last;
  return nullptr;
}

// The kill test's fault point: with QF_KILL_AT_COMMIT=N in the environment the process kills
// itself, SIGKILL, as its Nth write transaction of the session starts to commit, the moment
// a save is most exposed. Unset (every normal run) it costs nothing.
int commit_count = 0;
int kill_at_commit = 0;
int count_commit(void*) {
  if (++commit_count == kill_at_commit) std::raise(SIGKILL);
  return 0;  // let the commit go on
}
void install_kill_at_commit(sqlite3* db) {
  const char* n = std::getenv("QF_KILL_AT_COMMIT");
  if (!n || !*n) return;
  kill_at_commit = std::atoi(n);
  if (kill_at_commit > 0) sqlite3_commit_hook(db, count_commit, nullptr);
}

// Opens the file for reading and writing, creating it when there is none.
Database open_writable(const std::string& path, std::string* error) {
  sqlite3* raw = nullptr;
  const int open_rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Database db(raw);
  if (open_rc != SQLITE_OK) {
    *error = "prefs: cannot open " + path + ": " + (raw ? db_error(raw) : sqlite3_errstr(open_rc));
    return nullptr;
  }
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  install_kill_at_commit(db.get());
  // Before the first read: the write-ahead log then keeps its index in memory, not in a 32 kB
  // "-shm" file that a nearly full disk could not make. Only this process uses the store (the
  // folder lock), so nothing needs the shared index.
  std::string ignored;
  run(db.get(), "PRAGMA locking_mode=EXCLUSIVE", nullptr, &ignored);
  return db;
}

// Makes a checked database the store: its journal, its table, its statements.
std::unique_ptr<SqliteStore> set_up(Database db, const std::string& path, FolderLock lock,
                                    std::string* error) {
  // The log is kept between sessions and never longer than a few saves: the space the
  // next save needs stays reserved on the disk.
  int persist = 1;
  sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  std::string mode;
  if (!run(db.get(), "PRAGMA journal_mode=WAL", &mode, error) ||
      !run(db.get(), "PRAGMA journal_size_limit=65536", nullptr, error) ||
      !run(db.get(), "PRAGMA synchronous=FULL", nullptr, error) ||
      !run(db.get(), "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
           nullptr, error)) {
    *error = "prefs: cannot set up " + path + ": " + *error;
    return nullptr;
  }
  if (mode != "wal")
    // A folder without shared-memory support: the rollback journal is just as safe against a
    // kill, only slower per save.
    log_warning("prefs: " + path +
                " cannot use a write-ahead log; saving with a rollback journal (" + mode + ")");

  Statement get = prepare(db.get(), "SELECT value FROM prefs WHERE key = ?1", error);
  Statement has = get ? prepare(db.get(), "SELECT 1 FROM prefs WHERE key = ?1", error) : nullptr;
  Statement set = has ? prepare(db.get(),
                                "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                error)
                      : nullptr;
  Statement all = set ? prepare(db.get(), "SELECT key, value FROM prefs", error) : nullptr;
  if (!all) {
    *error = "prefs: cannot prepare statements on " + path + ": " + *error;
    return nullptr;
  }
  return std::make_unique<SqliteStore>(std::move(db), path, std::move(get), std::move(has),
                                       std::move(set), std::move(all), std::move(lock),
                                       std::string());
}

}  // namespace

std::unique_ptr<PreferenceStore> open_sqlite_store(const std::string& path, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  if (path.empty()) {
    *error = "prefs: no path given for the preference store";
    return nullptr;
  }
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) {
      *error = "prefs: cannot create folder " + parent.string() + ": " + ec.message();
      return nullptr;
    }
  }

  // Asked before SQLite is: otherwise a folder it cannot write beside the file reads as "unable
  // to open database file" and the player's store looks like it is not one.
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  const std::string read_only_why = unwritable_reason(path, parent, exists);
  if (!read_only_why.empty()) {
    if (!exists) {
      log_error("prefs: no store at " + path + " and none can be made: " + read_only_why);
      return std::make_unique<UnwritableEmptyStore>(read_only_why);
    }
    return open_read_only(path, read_only_why, error);
  }

  // Before anything is read or moved: a second copy must not so much as switch the journal.
  FolderLock lock;
  if (!FolderLock::take(path, lock, *error)) {
    *error = "prefs: " + *error;
    return nullptr;
  }

  StoreRepair repair = StoreRepair::none;
  std::string repair_detail;
  if (journal_is_garbage(path)) {
    // Every save is folded into the database, so the store itself still holds them all.
    std::string move_error;
    const std::string aside = set_journal_aside(path, move_error);
    if (aside.empty()) {
      *error = "prefs: the journal of " + path + " is damaged and " + move_error;
      return nullptr;
    }
    repair = StoreRepair::restored;
    repair_detail = "the journal " + path + "-wal was not one; it is kept as " + aside;
    log_error("prefs: " + repair_detail);
  }

  Database db = open_writable(path, error);
  if (!db) return nullptr;
  StoreCheck check = check_store(db.get());
  if (check.refusal == Refusal::foreign || check.refusal == Refusal::unreachable) {
    *error = "prefs: " + path + describe_refusal(check);
    return nullptr;
  }

  std::string backup_error;
  const auto backup = read_store_backup(path, backup_error);
  const bool has_backup = backup && !backup->empty();
  // A store emptied or deleted while its backup stayed lost its values as surely as a damaged
  // one; a first start has neither.
  const bool rebuild = check.refusal == Refusal::damaged || (!check.has_table && has_backup);
  if (rebuild) {
    if (check.refusal == Refusal::none) check = {Refusal::damaged, "it holds no values", false};
    db.reset();
    std::string aside;
    if (exists) {
      std::string move_error;
      aside = set_store_aside(path, move_error);
      if (aside.empty()) {
        *error = "prefs: " + path + describe_refusal(check) + ", and " + move_error;
        return nullptr;
      }
      if (!backup && std::filesystem::exists(backup_path_of(path), ec)) {
        // Kept beside the store it belonged to: the first save would otherwise replace it.
        std::filesystem::rename(backup_path_of(path), aside + ".backup", ec);
      }
    }
    repair = has_backup ? StoreRepair::restored : StoreRepair::lost;
    repair_detail =
        (exists ? path + describe_refusal(check) + "; it is kept as " + aside
                : "there was no store at " + path) +
        (has_backup ? "; its values come back from the backup "
                    : "; no backup could be read (" + backup_error + "), so it starts empty") +
        (has_backup ? backup_path_of(path) : std::string());
    log_error("prefs: " + repair_detail);
    db = open_writable(path, error);
    if (!db) return nullptr;
    if (check = check_store(db.get()); check.refusal != Refusal::none) {
      *error = "prefs: a new store at " + path + describe_refusal(check);
      return nullptr;
    }
  }

  auto store = set_up(std::move(db), path, std::move(lock), error);
  if (!store) return nullptr;
  if (rebuild && has_backup) {
    if (std::string put_error; !store->put_all(*backup, put_error)) {
      // The backup stays as it is for the next start to try again.
      *error =
          "prefs: cannot write the backup's values into the new store " + path + ": " + put_error;
      return nullptr;
    }
  }
  store->set_repair(repair, repair_detail);
  log_debug("prefs: opened " + path);
  return store;
}

}  // namespace engine
