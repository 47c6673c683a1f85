// Text drawn from outline fonts without antialiasing: each glyph's pixels
// take the drawing colour, the rest of the picture is left as it is.
#ifndef GRAPHICS_TEXT_H
#define GRAPHICS_TEXT_H

#include "framebuffer.h"

// Draws UTF-8 text with its top-left corner at (x, y), in the typeface that
// stands for the BGI font number, scaled by the BGI character size. Without
// a usable font one notice goes to standard error and nothing is drawn.
Rect drawText(Framebuffer &frame, int x, int y, const char *text, int font, int charSize, int color);

#endif
