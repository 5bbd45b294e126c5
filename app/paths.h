#pragma once
#include <string>

namespace KestrelQuiverfall {

/// The content folder: the one given, else beside the program (../content, content), else the
/// source tree's. Empty when none holds the start scene.
std::string find_content_dir(const std::string& given, const char* argv0);
/// The per-user data folder: $XDG_DATA_HOME/quiverfall or ~/.local/share/quiverfall.
std::string default_data_dir();
/// The file in the data folder the glyph atlas is kept in between starts (and its aside copy
/// while it is written).
inline constexpr const char* kGlyphCacheName = "glyph_atlas.cache";
inline constexpr const char* kGlyphCacheAside = "glyph_atlas.cache.new";
/// Creates the folder (and parents); false with `error` set.
bool ensure_dir(const std::string& dir, std::string& error);

}  // namespace KestrelQuiverfall
