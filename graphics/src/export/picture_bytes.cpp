/*
 * Encodes a surface into a byte vector first, then hands the finished bytes to a descriptor or a
 * malloc'd block, so an encoding failure returns before either is touched.
 */
#include "export/picture_bytes.h"

#include "graphics.h"
#include "export/png_file.h"
#include "export/vector_file.h"

#include "descriptor_wait.h"
#include "signal_hold.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>

int pictureBytes(Surface &surface, int format, std::vector<unsigned char> &bytes)
{
    try {
        switch (format) {
        case SVG_PICTURE: return writeVectorPicture(surface, memorySink(bytes), VectorFormat::svg);
        case PDF_PICTURE: return writeVectorPicture(surface, memorySink(bytes), VectorFormat::pdf);
        default: return writePicture(surface, memorySink(bytes));
        }
    } catch (const std::bad_alloc &) {
        // Memory that ran out outside the sink, which returns ENOMEM itself; bytes may be left
        // holding part of a picture.
        return ENOMEM;
    }
}

int writePictureTo(int fd, Surface &surface, int format)
{
    std::vector<unsigned char> bytes;
    if (int failure = pictureBytes(surface, format, bytes))
        return failure;
    SignalHold held(SIGXFSZ);
    // errno is read before held is destroyed, so it is still the write's.
    return writeWaiting(fd, bytes.data(), bytes.size()) == bytes.size() ? 0 : errno;
}

int pictureInMemory(Surface &surface, int format, unsigned char **bytes, unsigned long *size)
{
    std::vector<unsigned char> made;
    if (int failure = pictureBytes(surface, format, made))
        return failure;
    *bytes = static_cast<unsigned char *>(std::malloc(std::max<std::size_t>(made.size(), 1)));
    // At least one byte was asked for, so null means failure even for size 0.
    if (!*bytes)
        return ENOMEM;
    std::copy(made.begin(), made.end(), *bytes);
    *size = made.size();
    return 0;
}
