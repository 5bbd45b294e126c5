#pragma once
// Room for the frames of timed sequences (coroutines), kept when a sequence ends for the next
// one of about the same size: a run starts the same few sequences again and again (coin
// flights, the podium, the counter's climb), and each would otherwise allocate its frame.
#include <cstddef>

namespace engine {

/// A block of at least `size` bytes, reused from an ended frame of the same size class when
/// there is one. Frames larger than the pool's classes come from the heap as usual.
void* take_frame(std::size_t size);
/// Keeps `frame` (of the `size` it was taken with) for the next frame of its class.
void give_back_frame(void* frame, std::size_t size) noexcept;

}  // namespace engine
