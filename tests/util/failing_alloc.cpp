#include "failing_alloc.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> gFailFrom{SIZE_MAX};

void* allocate(size_t size) {
    if (size >= gFailFrom.load(std::memory_order_relaxed))
        return nullptr;
    return std::malloc(size ? size : 1);
}

void* allocateOrThrow(size_t size) {
    void* p = allocate(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

}  // namespace

namespace q7test {

FailLargeAllocations::FailLargeAllocations(size_t minBytes) {
    gFailFrom.store(minBytes);
}
FailLargeAllocations::~FailLargeAllocations() {
    gFailFrom.store(SIZE_MAX);
}

}  // namespace q7test

// Every form that pairs with malloc/free is replaced, so no allocator mixes them up.
void* operator new(size_t size) {
    return allocateOrThrow(size);
}
void* operator new[](size_t size) {
    return allocateOrThrow(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
