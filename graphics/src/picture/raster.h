// Drawing primitives on a framebuffer. Every primitive clips to the picture,
// whatever its coordinates, and returns the rectangle of pixels it may have
// changed (already clipped).
#ifndef GRAPHICS_RASTER_H
#define GRAPHICS_RASTER_H

#include "picture/framebuffer.h"

#include <cstdint>

struct LineStyle {
    std::uint16_t pattern = 0xFFFF;  // bit 15 first, one bit per step along the line
    int thickness = 1;
};

// The 16-bit dash pattern of a BGI line style, or userPattern for USERBIT_LINE.
std::uint16_t linePattern(int style, unsigned userPattern);

// The 8x8 pattern of a BGI fill pattern, one byte per row, bit 7 leftmost.
const std::uint8_t *fillPattern(int pattern);

Rect drawLine(Framebuffer &frame, int x1, int y1, int x2, int y2, const LineStyle &style, int color);

Rect drawRectangle(Framebuffer &frame, int left, int top, int right, int bottom,
                   const LineStyle &style, int color);

// Fills the rectangle (inclusive corners) with the pattern: set bits in
// color, clear bits in the background colour. The pattern is anchored to the
// picture, so neighbouring fills line up.
Rect fillRectangle(Framebuffer &frame, int left, int top, int right, int bottom,
                   const std::uint8_t *pattern, int color, int background);

struct BarFill {
    const std::uint8_t *pattern;
    int color;
};

// A bar with a patterned front face and a 3-D outline: the front face, its
// right side and, when withTop is set, its top, both receding depth pixels to
// the right and depth / 2 upwards.
Rect drawBar3d(Framebuffer &frame, int left, int top, int right, int bottom, int depth, bool withTop,
               const BarFill &fill, const LineStyle &style, int color);

#endif
