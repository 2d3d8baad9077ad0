// A test seam for running out of memory: while a FailLargeAllocations is alive, every
// allocation through operator new of at least minBytes throws std::bad_alloc. The test
// binary replaces the global operator new and delete for this (failing_alloc.cpp).
#pragma once

#include <cstddef>

namespace q7test {

class FailLargeAllocations {
  public:
    explicit FailLargeAllocations(size_t minBytes);
    ~FailLargeAllocations();
    FailLargeAllocations(const FailLargeAllocations&) = delete;
    FailLargeAllocations& operator=(const FailLargeAllocations&) = delete;
};

}  // namespace q7test
