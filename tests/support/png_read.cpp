/*
 * Decodes a palette PNG into one colour number per pixel plus the palette's channels.
 * readPalettePng owns the file and the row table, while readRows does the libpng work and frees
 * its structs on each way out. A false result may leave the picture partly filled.
 */
#include "png_read.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

// rows belongs to the caller because a libpng error leaves by longjmp, which would skip the
// destructor of a vector made after setjmp.
bool readRows(std::FILE *file, PalettePicture &picture, std::vector<png_bytep> &rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // png_error does not return: it jumps to the setjmp above, which frees the structs.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE)
        png_error(png, "not a palette picture");
    png_set_packing(png);  // one byte per index
    png_read_update_info(png, info);
    picture.width = int(png_get_image_width(png, info));
    picture.height = int(png_get_image_height(png, info));
    png_colorp palette = nullptr;
    int colors = 0;
    png_get_PLTE(png, info, &palette, &colors);
    for (int i = 0; i < colors; ++i) {
        picture.red.push_back(palette[i].red);
        picture.green.push_back(palette[i].green);
        picture.blue.push_back(palette[i].blue);
    }
    // The row pointers lead into indices, so it gets its full size first and must not be resized
    // until the image is read.
    picture.indices.assign(std::size_t(picture.width) * std::size_t(picture.height), 0);
    rows.clear();
    for (int y = 0; y < picture.height; ++y)
        rows.push_back(picture.indices.data() + std::size_t(y) * std::size_t(picture.width));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool readPalettePng(const std::string &path, PalettePicture &picture)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<png_bytep> rows;
    bool read = readRows(file, picture, rows);
    std::fclose(file);
    return read;
}
