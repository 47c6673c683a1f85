// The sixteen BGI colours: their numbers and their red, green and blue values.
#ifndef GRAPHICS_PALETTE_H
#define GRAPHICS_PALETTE_H

#include <cstdint>

struct Rgb {
    std::uint8_t red, green, blue;
};

const int colorCount = 16;

// Any int as a BGI colour number: numbers outside 0 to 15 wrap around.
inline int colorNumber(int color)
{
    return color & (colorCount - 1);
}

inline Rgb paletteColor(int color)
{
    static const Rgb palette[colorCount] = {
        {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
        {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
        {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
        {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
    };
    return palette[colorNumber(color)];
}

#endif
