// Pictures of windows written as vector pictures: the window's drawing,
// shape by shape, as paths, patterns and glyph outlines.
#ifndef GRAPHICS_VECTOR_FILE_H
#define GRAPHICS_VECTOR_FILE_H

#include "export/byte_sink.h"
#include "picture/surface.h"

enum class VectorFormat { svg, pdf };

// Writes the window's drawing as an SVG file or a one-page PDF to sink:
// the same shapes its pixels were drawn from, sharp at any size. Returns 0, or the errno value of the failure: ELIBACC when cairo,
// which writes them, cannot be loaded (a notice says why), EOVERFLOW when
// the window was drawn with more shapes than are kept.
int writeVectorPicture(Surface &surface, const ByteSink &sink, VectorFormat format);

#endif
