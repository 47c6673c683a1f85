// A picture of BGI colour numbers (0 to 15), one byte per pixel, row by row.
#ifndef GRAPHICS_FRAMEBUFFER_H
#define GRAPHICS_FRAMEBUFFER_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Memory handed out already zeroed (by calloc, which takes a large block as
// fresh pages from the system without writing them), and elements made
// without a value left as they are: a new picture is black without a pass
// over its pixels.
template <class T>
struct ZeroedAllocator {
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U> &)
    {
    }

    T *allocate(std::size_t count)
    {
        if (void *memory = std::calloc(count, sizeof(T)))
            return static_cast<T *>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T *memory, std::size_t) { std::free(memory); }

    template <class U>
    void construct(U *)
    {
    }
    template <class U, class... Arguments>
    void construct(U *place, Arguments &&...arguments)
    {
        ::new (static_cast<void *>(place)) U(std::forward<Arguments>(arguments)...);
    }

    friend bool operator==(const ZeroedAllocator &, const ZeroedAllocator &) { return true; }
    friend bool operator!=(const ZeroedAllocator &, const ZeroedAllocator &) { return false; }
};

// A rectangle of pixels, left and top inclusive, right and bottom exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;

    bool empty() const { return left >= right || top >= bottom; }
    long long area() const { return empty() ? 0 : (long long)(right - left) * (bottom - top); }

    void add(const Rect &other)
    {
        if (other.empty())
            return;
        if (empty()) {
            *this = other;
            return;
        }
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
    }
};

struct Framebuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> pixels;  // black to begin with

    Framebuffer(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h)) {}

    bool contains(long long x, long long y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height;
    }

    const std::uint8_t *row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
    std::uint8_t *row(int y) { return pixels.data() + std::size_t(y) * std::size_t(width); }

    // Has the system give the picture's memory its pages now, in one call,
    // rather than one at a time as they are first written; the pixels stay
    // as they are.
    void takePagesNow()
    {
        static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(pixels.data()),
                             start = (first + page - 1) / page * page, end = (first + pixels.size()) / page * page;
        if (end > start)
            madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
    }

    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    std::uint8_t &at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

#endif
