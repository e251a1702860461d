// Counts the heap allocations of the test program, through replacements of
// the global allocation functions, which also fill each new block with a
// pattern.
#pragma once

#include <cstdint>

namespace hidtally::testing {

struct AllocationCount {
    std::int64_t made = 0;   // allocations so far
    std::int64_t live = 0;   // allocations not yet freed
};

AllocationCount allocations();

// The byte every allocation is filled with before it is handed out.
inline constexpr unsigned char FreshMemoryByte = 0xA5;

// Makes the n-th allocation from now on throw std::bad_alloc, once; 0 disarms.
void failAllocation(std::int64_t n);

}  // namespace hidtally::testing
