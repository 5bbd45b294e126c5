#pragma once
// The promotion pictures' cache in the browser: a folder (/cache) that the page keeps in
// IndexedDB (platform/web/page_runtime.js reads it in before the game starts). Each file is
// written whole in memory first and then the folder is handed back to IndexedDB, so a closed
// tab leaves the last copy IndexedDB had, never half a file. Without IndexedDB (private mode,
// storage switched off) the folder still works and lasts for the visit.
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/data_folder.h"

namespace engine {

std::unique_ptr<DataFolder> open_web_cache_folder(const std::string& dir,
                                                  std::vector<std::string> reserved);

}  // namespace engine
