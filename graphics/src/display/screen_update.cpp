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

// The spans of one colour in a piece, as rectangles joined downwards where
// they line up.
std::vector<Rect> spansOf(const Framebuffer &frame, const Rect &piece, int color)
{
    DownwardJoin spans;
    for (int y = piece.top; y < piece.bottom; ++y) {
        const std::uint8_t *row = frame.row(y);
        for (int x = piece.left; x < piece.right;) {
            if (row[x] != color) {
                ++x;
                continue;
            }
            int end = x;
            while (end < piece.right && row[end] == color)
                ++end;
            spans.add(Rect{x, y, end, y + 1});
            x = end;
        }
        spans.endRow();
    }
    return spans.finish();
}

// A one-bit picture of the piece: set where the frame has the colour.
std::vector<std::uint8_t> bitmapOf(const Framebuffer &frame, const Rect &piece, int color)
{
    int width = piece.right - piece.left, height = piece.bottom - piece.top, bytesPerLine = (width + 7) / 8;
    std::vector<std::uint8_t> bits(std::size_t(bytesPerLine) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = frame.row(piece.top + y) + piece.left;
        std::uint8_t *out = bits.data() + std::size_t(y) * std::size_t(bytesPerLine);
        for (int x = 0; x < width; ++x)
            if (row[x] == color)
                out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
    }
    return bits;
}

// How many pixels of each colour a run has. Neighbouring pixels mostly
// share a colour: counted into four tallies in turn, one count need not
// wait for the one before.
void countColors(const Framebuffer &latest, const Rect &run, int (&counts)[colorCount])
{
    int tallies[4][colorCount] = {};
    const int left = run.left, right = run.right;
    for (int y = run.top; y < run.bottom; ++y) {
        const std::uint8_t *row = latest.row(y);
        int x = left;
        for (; x + 4 <= right; x += 4) {
            ++tallies[0][row[x]];
            ++tallies[1][row[x + 1]];
            ++tallies[2][row[x + 2]];
            ++tallies[3][row[x + 3]];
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
    for (int rank = 2; rank < colorCount && counts[order[rank]] > 0; ++rank) {
        ScreenPiece spans;
        spans.color = order[rank];
        spans.boxes = spansOf(latest, run, order[rank]);
        out.push_back(std::move(spans));
    }
}

}  // namespace

void DownwardJoin::add(const Rect &box)
{
    auto above = std::find_if(open.begin(), open.end(), [&](const Rect &candidate) {
        return candidate.left == box.left && candidate.right == box.right && candidate.bottom == box.top;
    });
    if (above == open.end()) {
        growing.push_back(box);
        return;
    }
    above->bottom = box.bottom;
    growing.push_back(*above);
    open.erase(above);
}

void DownwardJoin::endRow()
{
    done.insert(done.end(), open.begin(), open.end());
    open.swap(growing);
    growing.clear();
}

const std::vector<Rect> &DownwardJoin::finish()
{
    endRow();
    endRow();
    return done;
}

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
std::vector<ScreenPiece> ScreenUpdate::pieces(const Framebuffer &latest)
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
    std::vector<ScreenPiece> out;
    for (const Rect &run : runs.finish()) {
        addPiecesOf(latest, run, out);
        copy(latest, onScreen, run);
    }
    return out;
}
