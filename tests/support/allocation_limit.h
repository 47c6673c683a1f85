// Memory running short, on request: allocations through new larger than
// largestAllocation fail with std::bad_alloc. Linked into a test program, it
// replaces new and delete for the whole program; no limit unless one is set.
#ifndef TESTS_ALLOCATION_LIMIT_H
#define TESTS_ALLOCATION_LIMIT_H

#include <atomic>
#include <cstddef>

extern std::atomic<std::size_t> largestAllocation;

#endif
