/*
 * Takes one snapshot of the process's resident memory, heap in use and open descriptors; a /proc
 * source that cannot be read leaves its figure at its starting value.
 */
#include "app/process_usage.h"

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace KestrelQuiverfall {

ProcessUsage read_process_usage() {
  ProcessUsage usage;
  std::ifstream statm("/proc/self/statm");
  long long pages_total = 0, pages_resident = 0;
  if (statm >> pages_total >> pages_resident)
    usage.resident_kb = pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
  const struct mallinfo2 heap = mallinfo2();
  // uordblks leaves out large blocks that malloc mapped separately, so hblkhd adds them.
  usage.heap_kb = static_cast<long long>(heap.uordblks + heap.hblkhd) / 1024;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++usage.open_files;
  if (usage.open_files > 0) --usage.open_files;  // the listing's own descriptor
  return usage;
}

}  // namespace KestrelQuiverfall
