#include "platform/core/log_ring.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace engine {
namespace {

constexpr std::size_t kLineBytes = 240;

struct Slot {
  // Published after the bytes: a handler that interrupts a copy sees the old length or 0.
  std::atomic<unsigned> length{0};
  char text[kLineBytes];
};

Slot g_slots[kLogRingLines];
std::atomic<unsigned> g_next{0};  // lines added so far; the newest is g_next - 1

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void log_ring_add(std::string_view prefix, std::string_view line) {
  // Threads that log at once take different slots; a slot being filled reads as empty.
  const unsigned index = g_next.fetch_add(1, std::memory_order_acq_rel);
  Slot& slot = g_slots[index % kLogRingLines];
  slot.length.store(0, std::memory_order_release);
  const std::size_t head = std::min(prefix.size(), kLineBytes);
  std::memcpy(slot.text, prefix.data(), head);
  const std::size_t body = std::min(line.size(), kLineBytes - head);
  std::memcpy(slot.text + head, line.data(), body);
  slot.length.store(static_cast<unsigned>(head + body), std::memory_order_release);
}

void log_ring_write(int fd) {
  const unsigned end = g_next.load(std::memory_order_acquire);
  const unsigned count = std::min<unsigned>(end, kLogRingLines);
  for (unsigned i = end - count; i != end; ++i) {
    const Slot& slot = g_slots[i % kLogRingLines];
    const unsigned length = slot.length.load(std::memory_order_acquire);
    write_all(fd, "  ", 2);
    write_all(fd, slot.text, std::min<std::size_t>(length, kLineBytes));
    write_all(fd, "\n", 1);
  }
}

int log_ring_size() { return static_cast<int>(std::min<unsigned>(g_next.load(), kLogRingLines)); }

}  // namespace engine
