/*
 * Reads PNG files through libpng into plain vectors, either as palette indices or converted to
 * RGB. Both readers set their conversions after the header, size the pixel vector, then let libpng
 * write into it through row pointers. libpng reports errors by jumping back to setjmp, so the row
 * vectors are created before that point. After a failure the picture may be partly filled.
 */
#include "png_read.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

bool readRows(std::FILE *file, PalettePicture &picture, std::vector<png_bytep> &rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is also null when png could not be created, so one test covers both failures.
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
    // png_error does not return: it jumps to the setjmp branch above, which frees the structs.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE)
        png_error(png, "not a palette picture");
    // Without this a 4-bit picture 640 pixels wide would give 320 bytes a row, two indices in
    // each.
    png_set_packing(png);  // one byte per index
    png_read_update_info(png, info);
    picture.width = int(png_get_image_width(png, info));
    picture.height = int(png_get_image_height(png, info));
    png_colorp palette = nullptr;
    int colors = 0;
    png_get_PLTE(png, info, &palette, &colors);
    // Copied because the palette belongs to the structs destroyed below. Colours are appended, so
    // the caller passes an empty picture.
    for (int i = 0; i < colors; ++i) {
        picture.red.push_back(palette[i].red);
        picture.green.push_back(palette[i].green);
        picture.blue.push_back(palette[i].blue);
    }
    // Sized before the row pointers are taken; a later resize could leave them dangling.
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

bool readRgbPng(const std::string &path, RgbPicture &picture)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows;
    bool read = false;
    // An error lands here with a nonzero value, skips the block and reaches the shared cleanup
    // with read still false.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        // Together these bring palette, grey, 16-bit and transparent pictures to 8-bit red, green
        // and blue.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_color_16 black = {};
        png_set_background(png, &black, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        png_read_update_info(png, info);
        picture.width = int(png_get_image_width(png, info));
        picture.height = int(png_get_image_height(png, info));
        // A picture 100 pixels wide must give 300 bytes a row, or libpng would write past the
        // row's place in rgb.
        if (png_get_rowbytes(png, info) != std::size_t(picture.width) * 3)
            png_error(png, "not three bytes a pixel");
        picture.rgb.assign(std::size_t(picture.width) * std::size_t(picture.height) * 3, 0);
        for (int y = 0; y < picture.height; ++y)
            rows.push_back(picture.rgb.data() + std::size_t(y) * std::size_t(picture.width) * 3);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        read = true;
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return read;
}
