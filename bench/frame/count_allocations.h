#pragma once
// Heap allocations (operator new) made by the program so far.
long long allocation_count();
