#include "export/picture_bytes.h"

#include "graphics.h"
#include "export/png_file.h"
#include "export/vector_file.h"

#include <cerrno>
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
        return ENOMEM;
    }
}
