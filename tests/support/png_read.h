// Reads a palette PNG back, for comparing it with a picture pixel by pixel.
#ifndef TESTS_PNG_READ_H
#define TESTS_PNG_READ_H

#include <cstdint>
#include <string>
#include <vector>

struct PalettePicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> indices;                 // one per pixel, row by row
    std::vector<std::uint8_t> red, green, blue;        // the palette
};

// False when the file is not a readable palette PNG.
bool readPalettePng(const std::string &path, PalettePicture &picture);

// Any PNG as red, green and blue bytes, three a pixel, row by row (a
// palette expanded, alpha left out over black); false when it cannot be read.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};
bool readRgbPng(const std::string &path, RgbPicture &picture);

#endif
