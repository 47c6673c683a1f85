// Where a picture's bytes go as they are made: into memory, from which they
// are written as a whole once the picture's lock is let go.
#ifndef GRAPHICS_BYTE_SINK_H
#define GRAPHICS_BYTE_SINK_H

#include <cerrno>
#include <cstddef>
#include <functional>
#include <new>
#include <vector>

// Takes bytes; returns 0, or the errno value of the failure.
using ByteSink = std::function<int(const unsigned char *data, std::size_t size)>;

// Appends to bytes; ENOMEM when memory runs short.
inline ByteSink memorySink(std::vector<unsigned char> &bytes)
{
    return [&bytes](const unsigned char *data, std::size_t size) {
        try {
            bytes.insert(bytes.end(), data, data + size);
            return 0;
        } catch (const std::bad_alloc &) {
            return ENOMEM;
        }
    };
}

#endif
