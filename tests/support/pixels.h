// Reading the current window's picture back in tests.
#ifndef TESTS_PIXELS_H
#define TESTS_PIXELS_H

#include "graphics.h"
#include "png_read.h"

#include <set>

// The colours found in a rectangle of the picture, corners inclusive.
inline std::set<int> colorsIn(int left, int top, int right, int bottom)
{
    std::set<int> found;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            found.insert(getpixel(x, y));
    return found;
}

// How many pixels of a colour a rectangle holds, corners inclusive.
inline int countOf(int color, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            count += getpixel(x, y) == color;
    return count;
}

// The current window's picture, colour number per pixel.
inline PalettePicture currentWindowPicture(int width, int height)
{
    PalettePicture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.indices.push_back(std::uint8_t(getpixel(x, y)));
    return picture;
}

#endif
