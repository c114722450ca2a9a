#pragma once

// Counts calls of the global operator new and delete made on the main
// thread while counting is on. Linked into a test binary, it replaces the
// global allocation functions for the whole binary.
struct AllocationCounts {
  long news = 0;
  long deletes = 0;
};

void startCountingAllocations();
AllocationCounts stopCountingAllocations();
