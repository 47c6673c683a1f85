// Where a picture's bytes go: a descriptor, written to the end, or memory.
#ifndef GRAPHICS_BYTE_SINK_H
#define GRAPHICS_BYTE_SINK_H

#include <cerrno>
#include <cstddef>
#include <functional>
#include <unistd.h>
#include <vector>

// Takes bytes; returns 0, or the errno value of the failure.
using ByteSink = std::function<int(const unsigned char *data, std::size_t size)>;

inline ByteSink descriptorSink(int fd)
{
    return [fd](const unsigned char *data, std::size_t size) {
        while (size > 0) {
            ssize_t written = ::write(fd, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 ? errno : EIO;
            data += written;
            size -= std::size_t(written);
        }
        return 0;
    };
}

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
