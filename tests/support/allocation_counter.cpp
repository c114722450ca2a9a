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

// The nothrow forms (GoogleTest 1.16 allocates with them) take the same
// path, so that what one form allocates the other frees without the
// sanitizer calling it a mismatch.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) {
    ++counts.news;
  }
  return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
