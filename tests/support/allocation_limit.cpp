#include "allocation_limit.h"

#include <cstdint>
#include <cstdlib>
#include <new>

std::atomic<std::size_t> largestAllocation{SIZE_MAX};

void *operator new(std::size_t size)
{
    if (size <= largestAllocation)
        if (void *memory = std::malloc(size ? size : 1))
            return memory;
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
