// What a display must be sent so that it shows the latest picture. It keeps
// the picture the display shows and the area where the drawing side's
// picture may differ from it, and turns the difference into pieces that
// each go as one request. Nothing here speaks to a display.
#ifndef GRAPHICS_SCREEN_UPDATE_H
#define GRAPHICS_SCREEN_UPDATE_H

#include "picture/framebuffer.h"

#include <cstdint>
#include <vector>

// One request's worth of pixels: rectangles filled with one colour, or a
// one-bit picture of an area whose set bits take one colour and clear bits
// another.
struct ScreenPiece {
    enum Kind { rectangles, bitmap };
    Kind kind = rectangles;
    int color = 0;                   // the rectangles' colour, or the bitmap's set bits'
    int background = 0;              // the bitmap's clear bits' colour
    std::vector<Rect> boxes;         // the rectangles
    Rect area;                       // where the bitmap goes
    std::vector<std::uint8_t> bits;  // the bitmap: rows of (width + 7) / 8 bytes, leftmost pixel in the top bit
};

class ScreenUpdate {
public:
    // Pictures are compared in square tiles of this side, and only tiles
    // that differ are sent.
    static const int tileSize = 8;

    ScreenUpdate(int width, int height);

    // Something was drawn in an area of the drawing side's picture.
    void drawn(const Rect &area);

    // The display has painted an area with the window's background, black.
    void exposed(const Rect &area);

    // Whether anything may need sending.
    bool pending() const { return !pendingArea.empty(); }

    // Takes over from the drawing side's picture, latest, what differs in
    // the areas drawn or exposed since the last call: from then on the
    // display is taken to show it. The runs taken, in the order they are to
    // be sent, which piecesOf turns into pieces without latest, so that
    // the drawing side can go on meanwhile.
    std::vector<Rect> take(const Framebuffer &latest);
    std::vector<ScreenPiece> piecesOf(const std::vector<Rect> &runs) const;

    // Both at once: the pieces that make the display show latest.
    std::vector<ScreenPiece> pieces(const Framebuffer &latest) { return piecesOf(take(latest)); }

    const Framebuffer &shown() const { return onScreen; }

private:
    Framebuffer onScreen;  // what the display shows, as far as is known
    Rect pendingArea;      // where the drawing side's picture may differ from it
    Rect everDrawn;        // outside it both pictures are black

    Rect clipped(Rect area) const;
    void markDifferingTiles(const Framebuffer &latest, int left, int right, int top, int bottom,
                            std::vector<std::uint8_t> &differs) const;
};

// Joins rectangles row by row: one with the same columns as a rectangle
// that ends on the row just above continues it downwards.
class DownwardJoin {
public:
    void add(const Rect &box);
    void endRow();
    const std::vector<Rect> &finish();

private:
    std::vector<Rect> done, open, growing;
    std::size_t next = 0;  // the first box of open that may lie above the next box added
};

#endif
