/*
 * Funnels the replaced forms of new through allocate and the forms of delete through release, so
 * both sides work on the same counters. A countdown beside them can force one allocation to fail.
 * They are atomic because threads may allocate at the same time, and none of them guards other
 * data.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<std::int64_t> made{0};
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> untilFailure{0};

void* allocate(std::size_t size) {
    // After failAllocation(3), two calls read 3 and 2 and go on; the third reads 1, throws and
    // leaves 0, which disarms the countdown. The throw comes before the counters, so a failed
    // allocation is not counted.
    if (untilFailure.load(std::memory_order_relaxed) > 0 &&
        untilFailure.fetch_sub(1, std::memory_order_relaxed) == 1) {
        throw std::bad_alloc();
    }
    // malloc may answer a size of 0 with null, which would look like exhaustion here.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) throw std::bad_alloc();
    // Fresh memory holds a pattern, not the zeros a new heap often gives, so
    // that code reading what it never wrote reads something visible.
    std::memset(memory, hidtally::testing::FreshMemoryByte, size);
    made.fetch_add(1, std::memory_order_relaxed);
    live.fetch_add(1, std::memory_order_relaxed);
    return memory;
}

void release(void* memory) noexcept {
    if (memory == nullptr) return;
    live.fetch_sub(1, std::memory_order_relaxed);
    std::free(memory);
}

}  // namespace

namespace hidtally::testing {

AllocationCount allocations() { return {made.load(), live.load()}; }

void failAllocation(std::int64_t n) { untilFailure.store(n); }

}  // namespace hidtally::testing

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }
