// A window's picture in any of the formats it can be written in, made in
// memory, to be written once the picture's lock is let go.
#ifndef GRAPHICS_PICTURE_BYTES_H
#define GRAPHICS_PICTURE_BYTES_H

#include "picture/surface.h"

#include <vector>

// The picture in a format (PNG_PICTURE, SVG_PICTURE, PDF_PICTURE of
// graphics.h; PNG for any other) appended to bytes. Returns 0, or the errno
// value of the failure: ENOMEM when memory runs short.
int pictureBytes(Surface &surface, int format, std::vector<unsigned char> &bytes);

// The picture made so and written to fd as writeWaiting writes, a file
// size limit failing the write (EFBIG); 0 or the errno value.
int writePictureTo(int fd, Surface &surface, int format);

// The picture made so into memory of malloc's, which *bytes then holds
// (*size bytes); 0 or the errno value.
int pictureInMemory(Surface &surface, int format, unsigned char **bytes, unsigned long *size);

#endif
