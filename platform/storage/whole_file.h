#pragma once
// Files replaced as a whole: written beside the old one, flushed, then renamed over it, so a
// reader (or a crash, or a power cut) finds either the old bytes or the new ones, never a mix.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

/// Writes `bytes` to `path` through a hidden file in the same folder; the folder entry is
/// flushed too. False with `error` set (and the old file untouched) when any step failed.
bool write_file_whole(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::string& error);
bool write_file_whole(const std::string& path, const std::string& text, std::string& error);

/// The file's bytes; nullopt with `error` set when it is missing, unreadable, a link, or longer
/// than `max_bytes` (a file that grew by damage is not read into memory whole).
std::optional<std::vector<std::uint8_t>> read_file_bounded(const std::string& path,
                                                           std::size_t max_bytes,
                                                           std::string& error);

}  // namespace engine
