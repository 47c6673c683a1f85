#include "allocation_limit.h"

#include <cstdint>
#include <cstdlib>
#include <new>

std::atomic<std::size_t> largestAllocation{SIZE_MAX};

// Every ordinary form of new and delete is replaced, so that each pair
// meets (the aligned forms are left as they are, all of them).
void *operator new(std::size_t size)
{
    if (size <= largestAllocation)
        if (void *memory = std::malloc(size ? size : 1))
            return memory;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    return operator new(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return size <= largestAllocation ? std::malloc(size ? size : 1) : nullptr;
}

void *operator new[](std::size_t size, const std::nothrow_t &nothrow) noexcept
{
    return operator new(size, nothrow);
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
