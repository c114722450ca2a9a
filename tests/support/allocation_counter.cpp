#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
thread_local AllocationCounts counts;
}  // namespace

void startCountingAllocations() {
  counts = {};
  counting = true;
}

AllocationCounts stopCountingAllocations() {
  counting = false;
  return counts;
}

void* operator new(std::size_t size) {
  if (counting) {
    ++counts.news;
  }
  if (void* p = std::malloc(size != 0 ? size : 1)) {
    return p;
  }
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  if (counting && p != nullptr) {
    ++counts.deletes;
  }
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
