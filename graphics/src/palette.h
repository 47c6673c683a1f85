// The red, green and blue values of the sixteen BGI colours.
#ifndef GRAPHICS_PALETTE_H
#define GRAPHICS_PALETTE_H

#include <cstdint>

struct Rgb {
    std::uint8_t red, green, blue;
};

inline Rgb paletteColor(int color)
{
    static const Rgb palette[16] = {
        {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
        {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
        {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
        {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
    };
    return palette[color & 15];
}

#endif
