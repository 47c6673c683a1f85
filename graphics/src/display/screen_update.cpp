#include "display/screen_update.h"

#include "graphics.h"
#include "picture/palette.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

void fill(Framebuffer &frame, const Rect &area, int color)
{
    for (int y = area.top; y < area.bottom; ++y)
        std::fill_n(frame.row(y) + area.left, area.right - area.left, std::uint8_t(color));
}

void copy(const Framebuffer &from, Framebuffer &to, const Rect &area)
{
    for (int y = area.top; y < area.bottom; ++y)
        std::copy_n(from.row(y) + area.left, area.right - area.left, to.row(y) + area.left);
}

// Eight pixels at a time, the leftmost in the lowest byte whatever the
// machine's byte order: most of a chart's rows are long runs of one colour,
// and the pattern of a bar's fill has runs of two.
const std::uint64_t everyByte = 0x0101010101010101u;

std::uint64_t eightAt(const std::uint8_t *pixels)
{
    std::uint64_t word;
    std::memcpy(&word, pixels, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// The top bit of each byte of the word that is zero, set.
std::uint64_t zeroByteTops(std::uint64_t word)
{
    const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    return ~(((word & low7) + low7) | word | low7);
}

// A byte with a bit set for each byte of the word that is zero, the lowest
// byte's in the top bit (the leftmost pixel's, as a bitmap has it).
std::uint8_t zeroBytes(std::uint64_t word)
{
    // Each byte's top bit gathered into the top byte, in reverse order.
    return std::uint8_t(((zeroByteTops(word) >> 7) * 0x8040201008040201u) >> 56);
}

// The first pixel from x on, before right, of neither colour.
int nextOfOtherColor(const std::uint8_t *row, int x, int right, int color, int alsoColor)
{
    const std::uint64_t same = everyByte * std::uint8_t(color), alsoSame = everyByte * std::uint8_t(alsoColor);
    for (; x + 8 <= right; x += 8) {
        const std::uint64_t eight = eightAt(row + x);
        if (const std::uint64_t others = ~(zeroByteTops(eight ^ same) | zeroByteTops(eight ^ alsoSame)) &
                                         (everyByte << 7))
            return x + __builtin_ctzll(others) / 8;
    }
    while (x < right && (row[x] == color || row[x] == alsoColor))
        ++x;
    return x;
}

// The end of the run of color that starts at x, before right.
int runEnd(const std::uint8_t *row, int x, int right, int color)
{
    const std::uint64_t same = everyByte * std::uint8_t(color);
    int end = x + 1;
    for (; end + 8 <= right; end += 8)
        if (const std::uint64_t differs = eightAt(row + end) ^ same)
            return end + __builtin_ctzll(differs) / 8;
    while (end < right && row[end] == color)
        ++end;
    return end;
}

// The spans of each colour in a piece but two (the colours its bitmap
// carries), as rectangles joined downwards where they line up: one pass
// over the piece for all of them.
void spansOf(const Framebuffer &frame, const Rect &piece, const int (&counts)[colorCount], int skipped,
             int alsoSkipped, DownwardJoin (&spans)[colorCount])
{
    for (int y = piece.top; y < piece.bottom; ++y) {
        const std::uint8_t *row = frame.row(y);
        for (int x = nextOfOtherColor(row, piece.left, piece.right, skipped, alsoSkipped); x < piece.right;) {
            const int color = row[x];
            const int end = runEnd(row, x, piece.right, color);
            spans[color].add(Rect{x, y, end, y + 1});
            x = nextOfOtherColor(row, end, piece.right, skipped, alsoSkipped);
        }
        for (int color = 0; color < colorCount; ++color)
            if (counts[color] > 0)
                spans[color].endRow();
    }
}

// A one-bit picture of the piece: set where the frame has the colour.
std::vector<std::uint8_t> bitmapOf(const Framebuffer &frame, const Rect &piece, int color)
{
    int width = piece.right - piece.left, height = piece.bottom - piece.top, bytesPerLine = (width + 7) / 8;
    const std::uint64_t same = everyByte * std::uint8_t(color);
    std::vector<std::uint8_t> bits(std::size_t(bytesPerLine) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = frame.row(piece.top + y) + piece.left;
        std::uint8_t *out = bits.data() + std::size_t(y) * std::size_t(bytesPerLine);
        int x = 0;
        for (; x + 8 <= width; x += 8)
            out[x >> 3] = zeroBytes(eightAt(row + x) ^ same);
        for (; x < width; ++x)
            if (row[x] == color)
                out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
    }
    return bits;
}

// How many pixels of each colour a run has: eight of one colour at once;
// others counted into four tallies in turn, so that one count need not
// wait for the one before.
void countColors(const Framebuffer &latest, const Rect &run, int (&counts)[colorCount])
{
    int tallies[4][colorCount] = {};
    const int left = run.left, right = run.right;
    for (int y = run.top; y < run.bottom; ++y) {
        const std::uint8_t *row = latest.row(y);
        int x = left;
        for (; x + 8 <= right; x += 8) {
            if (eightAt(row + x) == everyByte * row[x]) {
                tallies[0][row[x]] += 8;
                continue;
            }
            for (int pixel = 0; pixel < 8; ++pixel)
                ++tallies[pixel & 3][row[x + pixel]];
        }
        for (; x < right; ++x)
            ++tallies[0][row[x]];
    }
    for (int color = 0; color < colorCount; ++color)
        counts[color] = tallies[0][color] + tallies[1][color] + tallies[2][color] + tallies[3][color];
}

// A run goes compactly: one colour as a filled rectangle; the two commonest
// as one bitmap; each other colour as rectangles of its spans.
void addPiecesOf(const Framebuffer &latest, const Rect &run, std::vector<ScreenPiece> &out)
{
    int counts[colorCount] = {};
    countColors(latest, run, counts);
    int order[colorCount];
    for (int color = 0; color < colorCount; ++color)
        order[color] = color;
    std::stable_sort(order, order + colorCount, [&](int a, int b) { return counts[a] > counts[b]; });

    ScreenPiece piece;
    if (counts[order[1]] == 0) {
        piece.color = order[0];
        piece.boxes = {run};
        out.push_back(std::move(piece));
        return;
    }
    piece.kind = ScreenPiece::bitmap;
    piece.background = order[0];
    piece.color = order[1];
    piece.area = run;
    piece.bits = bitmapOf(latest, run, order[1]);
    out.push_back(std::move(piece));
    if (counts[order[2]] == 0)
        return;
    DownwardJoin spans[colorCount];
    spansOf(latest, run, counts, order[0], order[1], spans);
    for (int rank = 2; rank < colorCount && counts[order[rank]] > 0; ++rank) {
        ScreenPiece ofColor;
        ofColor.color = order[rank];
        ofColor.boxes = spans[order[rank]].finish();
        out.push_back(std::move(ofColor));
    }
}

}  // namespace

// A row's boxes come from left to right, as the row above's did: the one
// above a box, if any, is found by walking along that row once.
void DownwardJoin::add(const Rect &box)
{
    while (next < open.size() && open[next].left < box.left)
        ++next;
    if (next < open.size()) {
        Rect &above = open[next];
        if (above.left == box.left && above.right == box.right && above.bottom == box.top) {
            growing.push_back(Rect{above.left, above.top, above.right, box.bottom});
            above = Rect{};  // continued below, so no longer open
            return;
        }
    }
    growing.push_back(box);
}

void DownwardJoin::endRow()
{
    for (const Rect &box : open)
        if (!box.empty())
            done.push_back(box);
    open.swap(growing);
    growing.clear();
    next = 0;
}

const std::vector<Rect> &DownwardJoin::finish()
{
    endRow();
    endRow();
    return done;
}

// The copy's pages are taken at once, before any drawing reaches it: taken
// page by page, they would be taken while the drawing side waits for the
// lock.
ScreenUpdate::ScreenUpdate(int width, int height) : onScreen(width, height)
{
    onScreen.takePagesNow();
}

Rect ScreenUpdate::clipped(Rect area) const
{
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, onScreen.width);
    area.bottom = std::min(area.bottom, onScreen.height);
    return area;
}

void ScreenUpdate::drawn(const Rect &area)
{
    Rect inside = clipped(area);
    pendingArea.add(inside);
    everDrawn.add(inside);
}

// Outside what was ever drawn both pictures are black, the window's
// background: an exposure there needs nothing sent, nor compared.
void ScreenUpdate::exposed(const Rect &area)
{
    Rect inside = clipped(area);
    inside.left = std::max(inside.left, everDrawn.left);
    inside.top = std::max(inside.top, everDrawn.top);
    inside.right = std::min(inside.right, everDrawn.right);
    inside.bottom = std::min(inside.bottom, everDrawn.bottom);
    if (inside.empty())
        return;
    fill(onScreen, inside, BLACK);
    pendingArea.add(inside);
}

// Which tiles of a band differ between the pictures, from the tile at left
// to the one that ends at right (or is cut short there by the picture's
// edge). Rows the same in both are passed over whole; the others are
// compared a tile's row, one machine word, at a time.
void ScreenUpdate::markDifferingTiles(const Framebuffer &latest, int left, int right, int top, int bottom,
                                      std::vector<std::uint8_t> &differs) const
{
    static_assert(tileSize == sizeof(std::uint64_t), "a tile's row is one word");
    const int width = right - left, tiles = (width + tileSize - 1) / tileSize, wholeTiles = width / tileSize;
    differs.assign(std::size_t(tiles), 0);
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t *drawn = latest.row(y) + left, *shown = onScreen.row(y) + left;
        if (std::memcmp(drawn, shown, std::size_t(width)) == 0)
            continue;
        for (int tile = 0; tile < wholeTiles; ++tile) {
            std::uint64_t drawnWord, shownWord;
            std::memcpy(&drawnWord, drawn + tile * tileSize, sizeof drawnWord);
            std::memcpy(&shownWord, shown + tile * tileSize, sizeof shownWord);
            differs[std::size_t(tile)] |= drawnWord != shownWord;
        }
        const int cut = wholeTiles * tileSize;
        if (wholeTiles < tiles && std::memcmp(drawn + cut, shown + cut, std::size_t(width - cut)) != 0)
            differs[std::size_t(wholeTiles)] = 1;
    }
}

// Runs of differing tiles along each row of tiles, joined with runs of the
// same width just below them, so that a tall bar goes as one piece.
std::vector<Rect> ScreenUpdate::take(const Framebuffer &latest)
{
    const Rect area = pendingArea;
    pendingArea = Rect{};
    DownwardJoin runs;
    const int left = area.left / tileSize * tileSize,
              right = std::min((area.right + tileSize - 1) / tileSize * tileSize, latest.width);
    std::vector<std::uint8_t> differs;
    for (int top = area.top / tileSize * tileSize; top < area.bottom; top += tileSize) {
        int bottom = std::min(top + tileSize, latest.height);
        markDifferingTiles(latest, left, right, top, bottom, differs);
        for (std::size_t tile = 0; tile < differs.size();) {
            if (!differs[tile]) {
                ++tile;
                continue;
            }
            std::size_t end = tile;
            while (end < differs.size() && differs[end])
                ++end;
            runs.add(Rect{left + int(tile) * tileSize, top, std::min(left + int(end) * tileSize, latest.width), bottom});
            tile = end;
        }
        runs.endRow();
    }
    const std::vector<Rect> &taken = runs.finish();
    for (const Rect &run : taken)
        copy(latest, onScreen, run);
    return taken;
}

std::vector<ScreenPiece> ScreenUpdate::piecesOf(const std::vector<Rect> &runs) const
{
    std::vector<ScreenPiece> out;
    for (const Rect &run : runs)
        addPiecesOf(onScreen, run, out);
    return out;
}
