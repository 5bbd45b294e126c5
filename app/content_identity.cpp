/*
 * Lists the regular files under a folder, sorts their relative paths, and runs each path and then
 * that file's bytes through one running hash. A renamed file therefore changes the result as much
 * as an edited one does.
 */
#include "app/content_identity.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace KestrelQuiverfall {
namespace {

// FNV-1a, 64 bits: not a guard against anyone, only a change detector.
struct Fnv {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void add(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      h ^= static_cast<unsigned char>(data[i]);
      h *= 0x100000001b3ull;
    }
  }
};

}  // namespace

std::string content_identity(const std::string& root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> files;
  // The tests' content folders are links to the real files: follow them.
  for (fs::recursive_directory_iterator
           it(root, fs::directory_options::follow_directory_symlink, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), root, ec).string());
  }
  if (ec) return {};
  // A directory walk has no specified order, so without the sort the same folder could hash
  // differently on another machine.
  std::sort(files.begin(), files.end());
  Fnv fnv;
  std::vector<char> buffer(1 << 16);
  for (const std::string& name : files) {
    // The extra byte is the string's terminating zero, which marks where a path ends and the
    // file's bytes begin.
    fnv.add(name.c_str(), name.size() + 1);
    std::ifstream in(fs::path(root) / name, std::ios::binary);
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      // The last read is usually short; gcount keeps stale buffer bytes out of the hash.
      fnv.add(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
  }
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fnv.h));
  return text;
}

}  // namespace KestrelQuiverfall
