#include "platform/core/frame_pool.h"

#include <array>
#include <mutex>
#include <new>

namespace engine {

namespace {
// Classes of 64 bytes up to 4 KiB: a sequence's frame holds its locals, rarely more than a few
// hundred bytes. What lies beyond is rare enough to go to the heap.
constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = 64;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex lock;  // sequences of engines in other threads (tests) share the pool
  std::array<FreeBlock*, kClasses> free{};
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: frames may end after static destructors ran
  return *p;
}

std::size_t class_of(std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer sees a frame used after its end only if each frame is its own allocation.
  return kClasses + size;
#else
  return (size + kStep - 1) / kStep - 1;
#endif
}
}  // namespace

void* take_frame(std::size_t size) {
  if (size == 0) size = 1;
  const std::size_t c = class_of(size);
  if (c >= kClasses) return ::operator new(size);
  Pool& p = pool();
  {
    std::lock_guard<std::mutex> hold(p.lock);
    if (FreeBlock* block = p.free[c]) {
      p.free[c] = block->next;
      return block;
    }
  }
  return ::operator new((c + 1) * kStep);
}

void give_back_frame(void* frame, std::size_t size) noexcept {
  if (!frame) return;
  if (size == 0) size = 1;
  const std::size_t c = class_of(size);
  if (c >= kClasses) {
    ::operator delete(frame);
    return;
  }
  Pool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  auto* block = static_cast<FreeBlock*>(frame);
  block->next = p.free[c];
  p.free[c] = block;
}

}  // namespace engine
