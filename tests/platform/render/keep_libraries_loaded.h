#pragma once
// The GL driver is a library the GL loader opens with the first window and unloads when the
// display closes. LeakSanitizer names the library behind a leak only while it is still mapped
// at exit, and scans a library's globals for live pointers only while it is mapped: an unloaded
// driver turns its cached state into leaks of an unknown library, which no suppression can tell
// apart from ours. Tests that open a window call this once it is open.

namespace engine::test_support {

/// Keeps every library loaded now mapped until the process exits.
void keep_libraries_loaded();

}  // namespace engine::test_support
