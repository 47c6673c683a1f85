// Text drawn from outline fonts without antialiasing: each glyph's pixels
// take the drawing colour, the rest of the picture is left as it is.
#ifndef GRAPHICS_TEXT_H
#define GRAPHICS_TEXT_H

#include "picture/framebuffer.h"

// Loads the typeface that stands for a BGI font number, once; without a
// usable one, one notice goes to standard error. Loading may scan the
// system's fonts under the font cache's lock, so it is called with no other
// lock of the library held; the notice is written after that lock is released.
void loadFont(int font);

// Loads the typeface of a BGI font number ahead of its first use, while the
// thread would wait anyway, when the face file the library was built with
// opens; anything else is left to loadFont, and nothing is said.
void prepareFont(int font);

// Draws UTF-8 text with its top-left corner at (x, y), in the typeface that
// stands for the BGI font number, scaled by the BGI character size; nothing
// when loadFont found no typeface for it, or was not called. Upright, the
// text is turned a quarter left, reading from the bottom up, and (x, y) is
// the top-left corner of its turned box.
Rect drawText(Framebuffer &frame, int x, int y, const char *text, int font, int charSize, int color,
              bool upright = false);

// Takes the outlines of a text's glyphs, in the picture's coordinates
// (pixels, y downwards), a closed path per contour.
class OutlineSink {
public:
    virtual ~OutlineSink() = default;
    virtual void moveTo(double x, double y) = 0;
    virtual void lineTo(double x, double y) = 0;
    virtual void curveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void closePath() = 0;
};

// Gives sink the outlines of the glyphs drawText would draw for the same
// arguments, each where drawText puts its pixels: the same face, size,
// advances and turn.
void traceText(int x, int y, const char *text, int font, int charSize, bool upright, OutlineSink &sink);

// The width in pixels of UTF-8 text in the typeface of a BGI font and
// character size: the sum of its characters' advances; 0 when loadFont
// found no typeface for it.
int measureText(const char *text, int font, int charSize);

#endif
