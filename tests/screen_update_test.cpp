// What a window sends its display, decided without a display: the pieces
// for a change, and that they turn the shown picture into the latest one.
#include "graphics.h"
#include "display/screen_update.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Both sides are multiples of the 8-pixel tile, so the window is 8 by 6 whole tiles. Windows with
// cut tiles have their own test below.
const int width = 64, height = 48;

// Right and bottom are exclusive: {8, 8, 16, 16} paints 64 pixels. Nothing is clipped here, so the
// caller must keep the box inside the frame.
void paintBox(Framebuffer &frame, const Rect &box, int color)
{
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            frame.at(x, y) = std::uint8_t(color);
}

// What the display does with the pieces.
void showOn(const std::vector<ScreenPiece> &pieces, Framebuffer &screen)
{
    // Order matters: a bitmap overwrites its whole area, and the fills that follow it put the
    // remaining colours on top.
    for (const ScreenPiece &piece : pieces) {
        if (piece.kind == ScreenPiece::rectangles) {
            for (const Rect &box : piece.boxes)
                paintBox(screen, box, piece.color);
            continue;
        }
        const Rect &area = piece.area;
        // Each bitmap row starts on a new byte, so the width is rounded up: 64 pixels take 8
        // bytes, 61 would also take 8.
        int bytesPerLine = (area.right - area.left + 7) / 8;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                int bit = x - area.left;
                // The leftmost pixel is the highest bit. For x = 10 in an area starting at 8, bit
                // is 2 and the mask is 0x20.
                bool set = piece.bits[std::size_t((y - area.top) * bytesPerLine + bit / 8)] & (0x80 >> (bit % 8));
                // A clear bit is painted as well, in the background colour; it does not leave the
                // old pixel showing.
                screen.at(x, y) = std::uint8_t(set ? piece.color : piece.background);
            }
    }
}

// A piece in short: "fill COLOR x BOXES" or "bitmap FG/BG L,T-R,B".
std::string summary(const ScreenPiece &piece)
{
    // Only the number of boxes is given, not where they lie. Wrong positions are caught by
    // comparing the pixels afterwards.
    if (piece.kind == ScreenPiece::rectangles)
        return "fill " + std::to_string(piece.color) + " x" + std::to_string(piece.boxes.size());
    const Rect &a = piece.area;
    return "bitmap " + std::to_string(piece.color) + "/" + std::to_string(piece.background) + " " +
           std::to_string(a.left) + "," + std::to_string(a.top) + "-" + std::to_string(a.right) + "," +
           std::to_string(a.bottom);
}

struct Case {
    const char *what;
    std::function<void(Framebuffer &)> draw;  // on a black picture
    // If empty, there is no second step and the pieces expected are those of the first update;
    // otherwise they are those sent after the exposure.
    Rect exposed;                             // after the drawing has been sent once
    std::vector<std::string> pieces;          // what goes, in order
};

TEST(ScreenUpdate, SendsOnlyWhatDiffersAndTheDisplayEndsUpShowingTheLatestPicture)
{
    const Case cases[] = {
        {"nothing changed", [](Framebuffer &) {}, {}, {}},
        {"one changed pixel: its tile alone", [](Framebuffer &f) { f.at(10, 10) = RED; }, {}, {"bitmap 4/0 8,8-16,16"}},
        {"a pixel on the last row and column", [](Framebuffer &f) { f.at(63, 47) = WHITE; }, {},
         {"bitmap 15/0 56,40-64,48"}},
        {"the whole window in one colour: one rectangle", [](Framebuffer &f) { paintBox(f, {0, 0, width, height}, BLUE); },
         {}, {"fill 1 x1"}},
        {"two colours: one bitmap",
         [](Framebuffer &f) {
             paintBox(f, {0, 0, width, height}, GREEN);
             paintBox(f, {4, 4, 12, 12}, RED);
         },
         {}, {"bitmap 4/2 0,0-64,48"}},
        {"many colours: a bitmap of the two commonest, spans of the others",
         [](Framebuffer &f) {
             // The 4 by 4 blue box counts as one rectangle, its four equal rows joined, and the
             // yellow pixel as another.
             paintBox(f, {0, 0, width, height}, GREEN);
             paintBox(f, {4, 4, 12, 12}, RED);
             paintBox(f, {30, 20, 34, 24}, BLUE);
             f.at(50, 40) = YELLOW;
         },
         {}, {"bitmap 4/2 0,0-64,48", "fill 1 x1", "fill 14 x1"}},
        {"a fill pattern beside a block: the block's colour and the pattern's commoner one as the bitmap",
         [](Framebuffer &f) {
             // Green 1024 pixels, blue and red 960 each in a pattern of
             // pairs as a bar's fill has, black 128.
             paintBox(f, {0, 0, 32, 32}, GREEN);
             // Even rows have red at x & 7 = 0, 1, 4, 5 and odd rows at 2, 3, 6, 7. No red pair
             // touches another along a side, so 960 red pixels make 480 boxes. The black strip
             // below is one box.
             for (const Rect &area : {Rect{32, 0, 64, 48}, Rect{0, 32, 32, 44}})
                 for (int y = area.top; y < area.bottom; ++y)
                     for (int x = area.left; x < area.right; ++x)
                         f.at(x, y) = std::uint8_t((((y & 1) ? 0x33 : 0xCC) & (0x80 >> (x & 7))) ? RED : BLUE);
         },
         {}, {"bitmap 1/2 0,0-64,48", "fill 4 x480", "fill 0 x1"}},
        {"two bars apart: a piece each, joined downwards",
         [](Framebuffer &f) {
             // The black tiles between the bars are unchanged, so the bars cannot share a piece.
             // Each bar's tiles, four and three high, join into one box.
             paintBox(f, {8, 8, 16, 40}, CYAN);
             paintBox(f, {40, 16, 48, 40}, MAGENTA);
         },
         {}, {"fill 3 x1", "fill 5 x1"}},
        {"an exposed area is sent again, and only it",
         [](Framebuffer &f) { paintBox(f, {0, 0, width, height}, LIGHTGRAY); }, {0, 0, 16, 16}, {"fill 7 x1"}},
        {"an exposed area past the window is clipped",
         [](Framebuffer &f) { paintBox(f, {0, 0, width, height}, LIGHTGRAY); }, {56, 40, 200, 200}, {"fill 7 x1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Framebuffer latest(width, height);
        c.draw(latest);
        ScreenUpdate update(width, height);
        // The whole window is reported as drawn even if the case touched one pixel, so leaving out
        // what did not change is up to the update.
        update.drawn(Rect{0, 0, width, height});
        Framebuffer screen(width, height);
        std::vector<ScreenPiece> pieces = update.pieces(latest);
        if (!c.exposed.empty()) {
            showOn(pieces, screen);
            // Blackens the exposed part, as if the display had lost it. The box is cut to the
            // window because paintBox does not clip, while the update below gets it uncut: {56,
            // 40, 200, 200} must come out as the last tile only.
            paintBox(screen, Rect{c.exposed.left, c.exposed.top, std::min(c.exposed.right, width),
                                  std::min(c.exposed.bottom, height)}, BLACK);
            update.exposed(c.exposed);
            pieces = update.pieces(latest);
        }
        std::vector<std::string> summaries;
        for (const ScreenPiece &piece : pieces)
            summaries.push_back(summary(piece));
        EXPECT_EQ(summaries, c.pieces);
        showOn(pieces, screen);
        EXPECT_EQ(screen.pixels, latest.pixels) << "the display does not show the latest picture";
        // The update's own record of the display must agree too, because later differences are
        // taken against it.
        EXPECT_EQ(update.shown().pixels, latest.pixels);
        EXPECT_FALSE(update.pending());
    }
}

TEST(ScreenUpdate, AChangeAnywhereInAnEdgeTileIsSent)
{
    // A window whose sides are no multiple of a tile: its last tiles are
    // narrower and lower than the others.
    const int oddWidth = 61, oddHeight = 45;
    // 61 by 45 leaves last tiles 5 pixels wide and 5 high. The rows tried are the first and last
    // of the top tile, and the first, a middle and the last of the bottom one.
    for (int y : {0, 7, 40, 43, 44})
        for (int x = 56; x < oddWidth; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            Framebuffer latest(oddWidth, oddHeight);
            ScreenUpdate update(oddWidth, oddHeight);
            update.drawn(Rect{0, 0, oddWidth, oddHeight});
            Framebuffer screen(oddWidth, oddHeight);
            // Settles the black picture first, so that the second update has just the one red
            // pixel to find.
            showOn(update.pieces(latest), screen);
            latest.at(x, y) = RED;
            update.drawn(Rect{x, y, x + 1, y + 1});
            showOn(update.pieces(latest), screen);
            ASSERT_EQ(screen.pixels, latest.pixels) << "the display does not show the latest picture";
        }
}

TEST(ScreenUpdate, AnAreaIsTakenFromTheDrawingSideOnlyWhereItWasDrawn)
{
    Framebuffer frame(width, height);
    paintBox(frame, {0, 0, width, height}, WHITE);
    ScreenUpdate update(width, height);
    // The frame is white all over, but only this tile is reported as drawn. White anywhere else on
    // the screen would mean that unreported pixels were taken.
    update.drawn(Rect{8, 8, 16, 16});
    Framebuffer screen(width, height);
    showOn(update.pieces(frame), screen);
    Framebuffer expected(width, height);
    paintBox(expected, {8, 8, 16, 16}, WHITE);
    EXPECT_EQ(screen.pixels, expected.pixels);
}

TEST(ScreenUpdate, AnExposureSendsWhatWasDrawnThereAndNothingOfTheBlackAroundIt)
{
    Framebuffer frame(width, height);
    ScreenUpdate update(width, height);
    update.exposed(Rect{0, 0, width, height});
    EXPECT_FALSE(update.pending()) << "nothing drawn yet, nothing to send";
    paintBox(frame, {8, 16, 32, 24}, RED);  // on whole tiles
    update.drawn(Rect{8, 16, 32, 24});
    EXPECT_EQ(update.pieces(frame).size(), 1u);
    // The display loses the window's pixels: only the red box goes again.
    update.exposed(Rect{0, 0, width, height});
    // The frame has not changed since the last update, so the exposure alone must cause this
    // piece.
    std::vector<ScreenPiece> again = update.pieces(frame);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(summary(again[0]), "fill 4 x1");
    // The summary gives no positions, so the edges are checked here: the box must be the drawn
    // one, not the whole exposed window.
    const Rect &box = again[0].boxes.at(0);
    EXPECT_TRUE(box.left == 8 && box.top == 16 && box.right == 32 && box.bottom == 24)
        << box.left << "," << box.top << "-" << box.right << "," << box.bottom;
}

}  // namespace
