#pragma once
// A short fingerprint of the content folder: a recording names the content it was played on, so
// that a replay on other levels or layouts says so before its runs differ.
#include <string>

namespace KestrelQuiverfall {

/// 16 hex digits over every file's path (relative to `root`) and bytes, in path order; empty
/// when the folder cannot be read.
std::string content_identity(const std::string& root);

}  // namespace KestrelQuiverfall
