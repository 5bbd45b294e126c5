#pragma once
// Heap allocations (operator new) made by the program so far.
long long allocation_count();
/// False where the operators are not replaced (sanitizer builds): the count stays 0.
bool allocation_counting();

// While on, every operator new also writes its call stack to stderr, so that an allocation seen
// in a frame's count can be traced to the line that made it.
void set_allocation_trace(bool on);

// While set, every operator new also hands its call stack (innermost first, operator new itself
// left out) to `listener`; what the listener allocates is neither counted nor listened to.
using AllocationListener = void (*)(void* const* frames, int count, void* context);
void set_allocation_listener(AllocationListener listener, void* context);
