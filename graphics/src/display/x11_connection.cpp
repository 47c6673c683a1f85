#include "display/x11_connection.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace {

std::uint8_t reversedBits(std::uint8_t byte)
{
    byte = std::uint8_t((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
    byte = std::uint8_t((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
    return std::uint8_t((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
}

BitmapFormat bitmapFormatOf(const xcb_setup_t &setup)
{
    BitmapFormat format;
    format.lowBitFirst = setup.bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
    format.lowByteFirst = setup.image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    format.unit = std::max<int>(setup.bitmap_format_scanline_unit, 8);
    format.pad = std::max<int>(setup.bitmap_format_scanline_pad, format.unit);
    return format;
}

}  // namespace

std::vector<std::uint8_t> bitmapForDisplay(const std::vector<std::uint8_t> &bits, int width, int height,
                                           const BitmapFormat &format)
{
    const std::size_t given = std::size_t(width + 7) / 8, padBytes = std::size_t(format.pad / 8),
                      unitBytes = std::size_t(format.unit / 8);
    const std::size_t perRow = (given + padBytes - 1) / padBytes * padBytes;
    std::vector<std::uint8_t> out(perRow * std::size_t(height), 0);
    for (std::size_t y = 0; y < std::size_t(height); ++y) {
        std::uint8_t *row = out.data() + y * perRow;
        std::copy_n(bits.data() + y * given, given, row);
        if (format.lowBitFirst)
            std::transform(row, row + given, row, reversedBits);
        // A unit's bytes in the other order than its bits: each unit's
        // bytes turn round.
        if (unitBytes > 1 && format.lowBitFirst != format.lowByteFirst)
            for (std::size_t unit = 0; unit < perRow; unit += unitBytes)
                std::reverse(row + unit, row + unit + unitBytes);
    }
    return out;
}

X11Connection::X11Connection(xcb_connection_t *connection, std::shared_ptr<Surface> surface)
    : xcbConnection(connection), surface(std::move(surface)), socket(xcb_get_file_descriptor(connection)),
      largestRequest(std::size_t(xcb_get_setup(connection)->maximum_request_length) * 4),
      bitmapFormat(bitmapFormatOf(*xcb_get_setup(connection))),
      update(this->surface->frame.width, this->surface->frame.height)
{
}

void X11Connection::showOn(xcb_window_t shownWindow, const std::uint32_t (&shownPixels)[colorCount])
{
    window = shownWindow;
    std::copy_n(shownPixels, colorCount, pixels);
}

X11Connection::~X11Connection()
{
    xcb_disconnect(xcbConnection);
}

void X11Connection::exposed(const Rect &area, bool lastOfSeries)
{
    // The first series shows the window black, which is what the pieces
    // held for it were made against.
    if (shown)
        update.exposed(area);
    shown = shown || lastOfSeries;
}

unsigned long X11Connection::send()
{
    std::vector<Rect> runs;
    unsigned long drawings;
    {
        // Under the lock only what differs is taken over; it is made into
        // pieces after it, while the drawing side goes on.
        std::lock_guard<std::mutex> guard(surface->lock);
        drawings = surface->drawings;
        // The smaller changes first: a change whose box takes in others (a
        // frame around the chart) then finds only its own pixels still to
        // send, rather than sending all within its box in one piece.
        std::stable_sort(surface->changes.begin(), surface->changes.end(),
                         [](const Rect &a, const Rect &b) { return a.area() < b.area(); });
        for (const Rect &change : surface->changes) {
            update.drawn(change);
            if (update.pending()) {
                const std::vector<Rect> more = update.take(surface->frame);
                runs.insert(runs.end(), more.begin(), more.end());
            }
        }
        surface->changes.clear();
        if (update.pending()) {  // exposed, with nothing drawn since
            const std::vector<Rect> more = update.take(surface->frame);
            runs.insert(runs.end(), more.begin(), more.end());
        }
    }
    std::vector<ScreenPiece> pieces = update.piecesOf(runs);
    // What is drawn before the window is first shown is made ready to send
    // while the display makes and maps the window, and waits for it.
    if (!shown) {
        for (ScreenPiece &piece : pieces) {
            heldBytes += piece.bits.size() + sizeof(xcb_rectangle_t) * piece.boxes.size();
            held.push_back(std::move(piece));
        }
        // Drawn over and over while the window is not shown (a stream
        // followed in a window not mapped yet): once what waits costs more
        // than two one-bit pictures of the whole window, it is let go, and
        // the picture is taken again whole.
        const Framebuffer &whole = update.shown();
        if (heldBytes > 2 * std::size_t(whole.width) * std::size_t(whole.height) / 8) {
            held.clear();
            heldBytes = 0;
            update.exposed(Rect{0, 0, whole.width, whole.height});
        }
        return drawingsSent;
    }
    if (!held.empty()) {
        pieces.insert(pieces.begin(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
        held.clear();
        heldBytes = 0;
    }
    for (const ScreenPiece &piece : pieces)
        send(piece);
    // A display that goes away mid-write fails the write (EPIPE) rather than
    // ending the process, as the window's thread holds every signal back;
    // the lost connection is then seen as such.
    if (!pieces.empty())
        xcb_flush(xcbConnection);
    drawingsSent = drawings;
    return drawingsSent;
}

void X11Connection::send(const ScreenPiece &piece)
{
    if (piece.kind == ScreenPiece::rectangles) {
        std::vector<xcb_rectangle_t> rectangles;
        for (const Rect &box : piece.boxes)
            rectangles.push_back(xcb_rectangle_t{std::int16_t(box.left), std::int16_t(box.top),
                                                 std::uint16_t(box.right - box.left),
                                                 std::uint16_t(box.bottom - box.top)});
        const std::size_t perRequest = (largestRequest - sizeof(xcb_poly_fill_rectangle_request_t)) / 8;
        xcb_gcontext_t gc = gcFor(piece.color);
        for (std::size_t first = 0; first < rectangles.size(); first += perRequest)
            xcb_poly_fill_rectangle(xcbConnection, window, gc,
                                        std::uint32_t(std::min(perRequest, rectangles.size() - first)),
                                        rectangles.data() + first);
        return;
    }
    const Rect &area = piece.area;
    const int width = area.right - area.left, height = area.bottom - area.top;
    const std::vector<std::uint8_t> bits = bitmapForDisplay(piece.bits, width, height, bitmapFormat);
    const std::size_t perRow = bits.size() / std::size_t(height);
    const int rowsPerRequest = int((largestRequest - sizeof(xcb_put_image_request_t)) / perRow);
    std::uint32_t colors[2] = {pixels[piece.color], pixels[piece.background]};
    if (!bitmapGc) {
        bitmapGc = xcb_generate_id(xcbConnection);
        xcb_create_gc(xcbConnection, bitmapGc, window, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND, colors);
    } else if (!std::equal(colors, colors + 2, bitmapColors)) {
        xcb_change_gc(xcbConnection, bitmapGc, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND, colors);
    }
    std::copy_n(colors, 2, bitmapColors);
    for (int top = 0; top < height; top += rowsPerRequest) {
        int rows = std::min(rowsPerRequest, height - top);
        xcb_put_image(xcbConnection, XCB_IMAGE_FORMAT_XY_BITMAP, window, bitmapGc, std::uint16_t(width),
                          std::uint16_t(rows), std::int16_t(area.left), std::int16_t(area.top + top), 0, 1,
                          std::uint32_t(perRow * std::size_t(rows)), bits.data() + perRow * std::size_t(top));
    }
}

// A GC that fills in one colour, made when first needed.
xcb_gcontext_t X11Connection::gcFor(int color)
{
    if (!colorGcs[color]) {
        colorGcs[color] = xcb_generate_id(xcbConnection);
        xcb_create_gc(xcbConnection, colorGcs[color], window, XCB_GC_FOREGROUND, &pixels[color]);
    }
    return colorGcs[color];
}
