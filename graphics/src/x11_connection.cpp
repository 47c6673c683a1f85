#include "x11_connection.h"

#include "signal_hold.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>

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

void arm(int timer, std::chrono::nanoseconds after)
{
    itimerspec when{};
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(after);
    when.it_value.tv_sec = time_t(seconds.count());
    when.it_value.tv_nsec = long((after - seconds).count());
    timerfd_settime(timer, 0, &when, nullptr);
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

X11Connection::X11Connection(const XcbCalls &xcb, xcb_connection_t *connection, xcb_window_t window,
                             std::shared_ptr<Surface> surface, const std::uint32_t (&pixels)[colorCount],
                             int wakeFd)
    : xcb(xcb), xcbConnection(connection), window(window), surface(std::move(surface)), wakeFd(wakeFd),
      stuckTimer(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)),
      socket(xcb.xcb_get_file_descriptor(connection)),
      largestRequest(std::size_t(xcb.xcb_get_setup(connection)->maximum_request_length) * 4),
      bitmapFormat(bitmapFormatOf(*xcb.xcb_get_setup(connection))),
      update(this->surface->frame.width, this->surface->frame.height)
{
    std::copy_n(pixels, colorCount, this->pixels);
}

X11Connection::~X11Connection()
{
    xcb.xcb_disconnect(xcbConnection);
    for (xcb_generic_event_t *event : handedEvents)
        std::free(event);
    if (stuckTimer >= 0)
        ::close(stuckTimer);
}

bool X11Connection::SendTurn::take(std::chrono::milliseconds within)
{
    std::unique_lock<std::mutex> guard(lock);
    if (!given.wait_for(guard, within, [this] { return !taken; }))
        return false;
    taken = true;
    return true;
}

void X11Connection::SendTurn::give()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        taken = false;
    }
    given.notify_one();
}

void X11Connection::present()
{
    try {
        // The window's thread writes too (an exposure): a display that holds
        // its write is waited for once, and not by each call after.
        if (!sendTurn.take(stalled ? std::chrono::milliseconds(0) : displayBound)) {
            stalled = true;
            return;
        }
        stalled = false;
        {
            SendTurn::Held held(sendTurn);
            WriteWatched watched(*this);
            sendWhatDiffers();
            flush();
        }
        sendExposuresIfFree();
    } catch (const std::bad_alloc &) {
        failure = "the window failed: out of memory";
        cutOff();
    }
}

// The timer stays armed while drawing calls follow each other: a write
// costs no call to the system, and the window's thread looks at the one
// under way each time the timer runs out.
X11Connection::WriteWatched::WriteWatched(X11Connection &connection) : connection(connection)
{
    connection.writeStarted = std::chrono::steady_clock::now().time_since_epoch().count();
    connection.writing = true;
    if (connection.stuckTimer >= 0 && !connection.timerArmed.exchange(true))
        arm(connection.stuckTimer, displayBound);
}

X11Connection::WriteWatched::~WriteWatched()
{
    connection.writing = false;
}

void X11Connection::cutOff()
{
    ::shutdown(socket, SHUT_RDWR);
    eventfd_write(wakeFd, 1);
}

bool X11Connection::cutForStuckWrite()
{
    std::uint64_t expired = 0;
    if (read(stuckTimer, &expired, sizeof expired) != sizeof expired)
        return false;
    if (writing) {
        auto waited = std::chrono::steady_clock::duration(
            std::chrono::steady_clock::now().time_since_epoch().count() - writeStarted);
        if (waited >= displayBound) {
            cutOff();
            return true;
        }
        arm(stuckTimer, displayBound - waited);
        return false;
    }
    // No write under way: the timer rests until the next one arms it. A
    // write that began meanwhile is watched by whichever side armed last.
    timerArmed = false;
    if (writing && !timerArmed.exchange(true))
        arm(stuckTimer, displayBound);
    return false;
}

xcb_generic_event_t *X11Connection::nextEvent()
{
    std::lock_guard<std::mutex> guard(eventsLock);
    if (handedEvents.empty())
        return xcb.xcb_poll_for_event(xcbConnection);
    xcb_generic_event_t *event = handedEvents.front();
    handedEvents.pop_front();
    return event;
}

void X11Connection::exposed(const Rect &area, bool lastOfSeries)
{
    {
        std::lock_guard<std::mutex> guard(exposureLock);
        exposures.add(area);
        shown = shown || lastOfSeries;
        exposureWaiting = true;
    }
    sendExposuresIfFree();
}

// Whoever gives the turn up looks for exposures after it, and whoever adds
// one tries to take the turn after adding it: none is left unsent.
void X11Connection::sendExposuresIfFree()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(exposureLock);
            if (!exposureWaiting)
                return;
        }
        if (!sendTurn.take(std::chrono::milliseconds(0)))
            return;
        SendTurn::Held held(sendTurn);
        sendWhatDiffers();
        flush();
    }
}

// With the turn to send: what was drawn or exposed since the last time, as
// far as the window has been shown.
void X11Connection::sendWhatDiffers()
{
    bool sending;
    Rect painted;
    {
        std::lock_guard<std::mutex> guard(exposureLock);
        painted = exposures;
        exposures = Rect{};
        exposureWaiting = false;
        sending = shown;
    }
    update.exposed(painted);
    std::vector<ScreenPiece> pieces;
    {
        std::lock_guard<std::mutex> guard(surface->lock);
        update.drawn(surface->changed);
        surface->changed = Rect{};
        if (sending && update.pending())
            pieces = update.pieces(surface->frame);
    }
    for (const ScreenPiece &piece : pieces)
        send(piece);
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
            xcb.xcb_poly_fill_rectangle(xcbConnection, window, gc,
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
        bitmapGc = xcb.xcb_generate_id(xcbConnection);
        xcb.xcb_create_gc(xcbConnection, bitmapGc, window, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND, colors);
    } else if (!std::equal(colors, colors + 2, bitmapColors)) {
        xcb.xcb_change_gc(xcbConnection, bitmapGc, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND, colors);
    }
    std::copy_n(colors, 2, bitmapColors);
    for (int top = 0; top < height; top += rowsPerRequest) {
        int rows = std::min(rowsPerRequest, height - top);
        xcb.xcb_put_image(xcbConnection, XCB_IMAGE_FORMAT_XY_BITMAP, window, bitmapGc, std::uint16_t(width),
                          std::uint16_t(rows), std::int16_t(area.left), std::int16_t(area.top + top), 0, 1,
                          std::uint32_t(perRow * std::size_t(rows)), bits.data() + perRow * std::size_t(top));
    }
}

// A GC that fills in one colour, made when first needed.
xcb_gcontext_t X11Connection::gcFor(int color)
{
    if (!colorGcs[color]) {
        colorGcs[color] = xcb.xcb_generate_id(xcbConnection);
        xcb.xcb_create_gc(xcbConnection, colorGcs[color], window, XCB_GC_FOREGROUND, &pixels[color]);
    }
    return colorGcs[color];
}

void X11Connection::flush()
{
    bool failed;
    {
        // A display that goes away mid-write fails the write (EPIPE) rather
        // than ending the process; the lost connection is then seen as such.
        SignalHold held(SIGPIPE);
        xcb.xcb_flush(xcbConnection);
        failed = xcb.xcb_connection_has_error(xcbConnection) != 0;
    }
    handOverEventsTakenIn();
    if (failed)
        eventfd_write(wakeFd, 1);  // the window's thread may not see it on the socket
}

// A write that waited on the display read what came meanwhile into libxcb's
// queue, where the window's thread, asleep on the socket, would not see it.
void X11Connection::handOverEventsTakenIn()
{
    bool any = false;
    {
        std::lock_guard<std::mutex> guard(eventsLock);
        while (xcb_generic_event_t *event = xcb.xcb_poll_for_queued_event(xcbConnection)) {
            handedEvents.push_back(event);
            any = true;
        }
    }
    if (any)
        eventfd_write(wakeFd, 1);
}
