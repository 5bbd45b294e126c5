#pragma once
// What this process holds, read from the system: for the endurance check of long sessions.
#include <string>

namespace KestrelQuiverfall {

struct ProcessUsage {
  long long resident_kb = 0;  // resident set size
  long long heap_kb = 0;      // heap bytes in use (allocated and not freed)
  int open_files = 0;         // open file descriptors
};

/// Reads the figures now; a figure the system does not give stays 0.
ProcessUsage read_process_usage();

}  // namespace KestrelQuiverfall
