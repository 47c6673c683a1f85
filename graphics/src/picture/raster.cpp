#include "picture/raster.h"

#include "graphics.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// 8x8 fill patterns, one byte per row, bit 7 leftmost.
struct NamedFill {
    int pattern;
    std::uint8_t rows[8];
};

const NamedFill fillPatterns[] = {
    {EMPTY_FILL, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // background only
    {SOLID_FILL, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {LINE_FILL, {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}},      // horizontal lines
    {LTSLASH_FILL, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
    {SLASH_FILL, {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81}},
    {BKSLASH_FILL, {0x81, 0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03}},
    {LTBKSLASH_FILL, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {HATCH_FILL, {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}},
    {XHATCH_FILL, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
    {INTERLEAVE_FILL, {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33}},
    {WIDE_DOT_FILL, {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00}},
    {CLOSE_DOT_FILL, {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}},
};

// Collects the bounding box of the pixels a primitive writes.
struct Bounds {
    Rect rect;

    void addSpan(int left, int top, int right, int bottom)  // inclusive
    {
        rect.add(Rect{left, top, right + 1, bottom + 1});
    }
};

long long clampTo(long long value, long long low, long long high)
{
    return std::max(low, std::min(value, high));
}

// Rounds numerator / denominator to the nearest integer, halves upwards;
// the denominator is positive. A line between two ints takes up to 2^32
// steps, so a step times the minor distance needs 66 bits: standard C++ has
// no such integer, and __int128, which GCC and Clang offer on every 64-bit
// target, keeps the stepping exact with no loop or floating point.
__extension__ typedef __int128 Wide;

long long roundedQuotient(Wide numerator, Wide denominator)
{
    Wide doubled = 2 * numerator + denominator;
    Wide divisor = 2 * denominator;
    Wide quotient = doubled / divisor;
    if (doubled % divisor != 0 && doubled < 0)
        --quotient;
    return (long long)quotient;
}

// Paints the inclusive range first..last of the minor axis at one position of
// the major axis, clipped to the picture.
void paintSpan(Framebuffer &frame, bool xMajor, long long major, long long first, long long last,
               std::uint8_t color, Bounds &bounds)
{
    long long minorLimit = (xMajor ? frame.height : frame.width) - 1;
    long long majorLimit = (xMajor ? frame.width : frame.height) - 1;
    if (major < 0 || major > majorLimit)
        return;
    first = clampTo(first, 0, minorLimit + 1);
    last = clampTo(last, -1, minorLimit);
    if (first > last)
        return;
    int m = int(major), a = int(first), b = int(last);
    for (int minor = a; minor <= b; ++minor) {
        if (xMajor)
            frame.at(m, minor) = color;
        else
            frame.at(minor, m) = color;
    }
    if (xMajor)
        bounds.addSpan(m, a, m, b);
    else
        bounds.addSpan(a, m, b, m);
}

// A line between two points, each pixel of the centre line widened across
// the minor axis to the line's thickness. Only the steps that can reach the
// picture are visited, so huge coordinates cost no more than small ones.
void paintLine(Framebuffer &frame, long long x1, long long y1, long long x2, long long y2,
               const LineStyle &style, int color, Bounds &bounds)
{
    long long dx = x2 - x1, dy = y2 - y1;
    bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    long long majorStart = xMajor ? x1 : y1, majorDelta = xMajor ? dx : dy;
    long long minorStart = xMajor ? y1 : x1, minorDelta = xMajor ? dy : dx;
    long long steps = majorDelta < 0 ? -majorDelta : majorDelta;
    long long direction = majorDelta < 0 ? -1 : 1;

    // The range of steps whose major coordinate lies inside the picture.
    long long majorLimit = (xMajor ? frame.width : frame.height) - 1;
    long long firstStep = 0, lastStep = steps;
    if (direction > 0) {
        firstStep = std::max(firstStep, -majorStart);
        lastStep = std::min(lastStep, majorLimit - majorStart);
    } else {
        firstStep = std::max(firstStep, majorStart - majorLimit);
        lastStep = std::min(lastStep, majorStart);
    }

    long long thickness = std::max(style.thickness, 1);
    long long below = thickness / 2, above = (thickness - 1) / 2;
    auto pixel = std::uint8_t(color);
    // A solid upright or level line (most of a chart's) is a block: painted
    // a row at a time, it writes the same pixels as step by step.
    if (minorDelta == 0 && style.pattern == 0xFFFF) {
        if (firstStep > lastStep)
            return;
        long long from = majorStart + direction * firstStep, to = majorStart + direction * lastStep;
        if (from > to)
            std::swap(from, to);
        long long minorLimit = (xMajor ? frame.height : frame.width) - 1;
        long long first = clampTo(minorStart - below, 0, minorLimit + 1),
                  last = clampTo(minorStart + above, -1, minorLimit);
        if (first > last)
            return;
        int majorFrom = int(from), majorTo = int(to), minorFrom = int(first), minorTo = int(last);
        if (xMajor) {
            for (int y = minorFrom; y <= minorTo; ++y)
                std::memset(frame.row(y) + majorFrom, pixel, std::size_t(majorTo - majorFrom + 1));
            bounds.addSpan(majorFrom, minorFrom, majorTo, minorTo);
        } else {
            for (int y = majorFrom; y <= majorTo; ++y)
                std::memset(frame.row(y) + minorFrom, pixel, std::size_t(minorTo - minorFrom + 1));
            bounds.addSpan(minorFrom, majorFrom, minorTo, majorTo);
        }
        return;
    }
    for (long long step = firstStep; step <= lastStep; ++step) {
        if (!(style.pattern & (0x8000u >> (step % 16))))
            continue;
        // An upright or level line (most of a chart's) needs no division.
        long long minor =
            minorStart + (minorDelta == 0 ? 0 : roundedQuotient(Wide(step) * minorDelta, steps));
        paintSpan(frame, xMajor, majorStart + direction * step, minor - below, minor + above, pixel, bounds);
    }
}

void paintRectangle(Framebuffer &frame, long long left, long long top, long long right, long long bottom,
                    const LineStyle &style, int color, Bounds &bounds)
{
    paintLine(frame, left, top, right, top, style, color, bounds);
    paintLine(frame, right, top, right, bottom, style, color, bounds);
    paintLine(frame, right, bottom, left, bottom, style, color, bounds);
    paintLine(frame, left, bottom, left, top, style, color, bounds);
}

}  // namespace

std::uint16_t linePattern(int style, unsigned userPattern)
{
    switch (style) {
    case DOTTED_LINE: return 0xCCCC;
    case CENTER_LINE: return 0xFC78;  // long dash, short dash
    case DASHED_LINE: return 0xF8F8;
    case USERBIT_LINE: return std::uint16_t(userPattern);
    default: return 0xFFFF;  // solid
    }
}

const std::uint8_t *fillPattern(int pattern)
{
    for (const NamedFill &fill : fillPatterns)
        if (fill.pattern == pattern)
            return fill.rows;
    return fillPattern(SOLID_FILL);
}

Rect drawLine(Framebuffer &frame, int x1, int y1, int x2, int y2, const LineStyle &style, int color)
{
    Bounds bounds;
    paintLine(frame, x1, y1, x2, y2, style, color, bounds);
    return bounds.rect;
}

Rect drawRectangle(Framebuffer &frame, int left, int top, int right, int bottom, const LineStyle &style,
                   int color)
{
    Bounds bounds;
    paintRectangle(frame, left, top, right, bottom, style, color, bounds);
    return bounds.rect;
}

Rect fillRectangle(Framebuffer &frame, int left, int top, int right, int bottom, const std::uint8_t *pattern,
                   int color, int background)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, frame.width - 1);
    bottom = std::min(bottom, frame.height - 1);
    if (left > right || top > bottom)
        return Rect{};
    for (int y = top; y <= bottom; ++y) {
        std::uint8_t row = pattern[y & 7];
        // A row all of one colour, as every row of a solid fill, is one run.
        if (row == 0xFF || row == 0x00) {
            std::memset(frame.row(y) + left, row ? color : background, std::size_t(right - left + 1));
            continue;
        }
        // Any other row repeats every eight pixels: two turns of its eight
        // colours, copied eight at a time from where each run of eight
        // starts in the pattern.
        std::uint8_t turns[16];
        for (int column = 0; column < 16; ++column)
            turns[column] = std::uint8_t((row & (0x80 >> (column & 7))) ? color : background);
        std::uint8_t *pixels = frame.row(y);
        int x = left;
        for (; x + 8 <= right + 1; x += 8)
            std::memcpy(pixels + x, turns + (x & 7), 8);
        for (; x <= right; ++x)
            pixels[x] = turns[x & 7];
    }
    return Rect{left, top, right + 1, bottom + 1};
}

Rect drawBar3d(Framebuffer &frame, int left, int top, int right, int bottom, int depth, bool withTop,
               const BarFill &fill, const LineStyle &style, int color)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    Bounds bounds;
    bounds.rect = fillRectangle(frame, left, top, right, bottom, fill.pattern, fill.color, 0);
    paintRectangle(frame, left, top, right, bottom, style, color, bounds);

    // Wide arithmetic: a bar near the edge of the int range still recedes.
    long long l = left, t = top, r = right, b = bottom, dx = depth, dy = depth / 2;
    paintLine(frame, r, b, r + dx, b - dy, style, color, bounds);
    paintLine(frame, r + dx, b - dy, r + dx, t - dy, style, color, bounds);
    if (withTop) {
        paintLine(frame, l, t, l + dx, t - dy, style, color, bounds);
        paintLine(frame, l + dx, t - dy, r + dx, t - dy, style, color, bounds);
        paintLine(frame, r, t, r + dx, t - dy, style, color, bounds);
    }
    return bounds.rect;
}
