// Every operator new of the frame benchmark is counted, so that a frame's heap allocations can be
// read off as the difference of the count around it. Sanitizer builds keep their own allocator.
// In a file of its own so that the replaced operators are never inlined into their callers. The
// game tests link it too, to check that a steady run allocates nothing.
#include "count_allocations.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> g_allocations{0};
std::atomic<bool> g_trace{false};
thread_local bool t_in_trace = false;  // backtrace() itself may allocate on its first call
std::atomic<AllocationListener> g_listener{nullptr};
std::atomic<void*> g_listener_context{nullptr};

[[maybe_unused]] void tell_listener(AllocationListener listener) {
  t_in_trace = true;
  void* frames[32];
  const int n = backtrace(frames, 32);
  listener(frames + 1, n - 1, g_listener_context.load(std::memory_order_relaxed));
  t_in_trace = false;
}

[[maybe_unused]] void trace_allocation(std::size_t size) {
  if (t_in_trace) return;
  t_in_trace = true;
  void* frames[24];
  const int n = backtrace(frames, 24);
  char header[64];
  const int len = std::snprintf(header, sizeof header, "allocation of %zu bytes:\n", size);
  if (len > 0) (void)!write(STDERR_FILENO, header, static_cast<std::size_t>(len));
  backtrace_symbols_fd(frames + 1, n - 1, STDERR_FILENO);
  t_in_trace = false;
}
}  // namespace

long long allocation_count() { return g_allocations.load(std::memory_order_relaxed); }

bool allocation_counting() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return true;
#endif
}

void set_allocation_listener(AllocationListener listener, void* context) {
  if (listener) {
    void* warm[1];
    backtrace(warm, 1);
  }
  g_listener_context.store(context, std::memory_order_relaxed);
  g_listener.store(listener, std::memory_order_relaxed);
}

void set_allocation_trace(bool on) {
  if (on) {
    // Loads the unwinder now, so that its own allocation is not traced.
    void* warm[1];
    backtrace(warm, 1);
  }
  g_trace.store(on, std::memory_order_relaxed);
}

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
  if (t_in_trace) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
  }
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (AllocationListener listener = g_listener.load(std::memory_order_relaxed))
    tell_listener(listener);
  if (g_trace.load(std::memory_order_relaxed)) trace_allocation(size);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
