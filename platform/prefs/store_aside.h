#pragma once
// Setting a damaged store aside: its files are renamed, never deleted, so that nothing the
// player had is thrown away even when the game can no longer read it.
#include <string>

namespace engine {

/// Renames the store and its side files (-wal, -shm, -journal) to "<store>.damaged-<time>..."
/// (a free name). The new name of the store file, or "" with `error` set when it could not move.
std::string set_store_aside(const std::string& store_path, std::string& error);

/// True when "<store>-wal" holds bytes that do not start like a write-ahead log: SQLite would
/// silently overwrite them, so they are moved aside first (as "<store>.damaged-<time>-wal").
bool journal_is_garbage(const std::string& store_path);
/// Moves only the journal aside; its new name, or "" with `error` set.
std::string set_journal_aside(const std::string& store_path, std::string& error);

}  // namespace engine
