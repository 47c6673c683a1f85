// A window's connection to its X11 display, used by the window's thread
// alone, which makes it and ends it: it reads the events and sends what the
// display lacks of the picture. Another thread may only shut its socket
// down, through the window's link.
#ifndef GRAPHICS_X11_CONNECTION_H
#define GRAPHICS_X11_CONNECTION_H

#include "picture/palette.h"
#include "display/screen_update.h"
#include "picture/surface.h"
#include "display/window_link.h"

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdint>
#include <memory>
#include <vector>

// How the display lays out a one-bit picture's rows.
struct BitmapFormat {
    bool lowBitFirst = false;   // the leftmost pixel is a byte's lowest bit
    bool lowByteFirst = false;  // a unit's bytes run from its lowest
    int unit = 8;               // bits in a unit of a row
    int pad = 8;                // a row's bits are a multiple of this
};

// A piece's bitmap (rows of (width + 7) / 8 bytes, the leftmost pixel in
// the top bit) laid out as the display takes it.
std::vector<std::uint8_t> bitmapForDisplay(const std::vector<std::uint8_t> &bits, int width, int height,
                                           const BitmapFormat &format);

class X11Connection {
public:
    // Takes over a connection once it is made.
    X11Connection(xcb_connection_t *connection, std::shared_ptr<Surface> surface);
    ~X11Connection();  // disconnects

    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    // The window made on the connection, whose colours are given as the
    // display's pixel values; before anything is sent.
    void showOn(xcb_window_t shownWindow, const std::uint32_t (&shownPixels)[colorCount]);
    int descriptor() const { return socket; }
    // The display painted an area with the window's background: it is sent
    // its part of the picture with the next send. From the last of the
    // first series of exposures on, the picture is sent.
    void exposed(const Rect &area, bool lastOfSeries);
    // Sends what the display lacks of the surface's picture, drawn or
    // exposed, and flushes it: the number of the last drawing call sent.
    // Before the window is first shown, what is drawn is made ready to
    // send, and waits.
    unsigned long send();

private:
    xcb_connection_t *const xcbConnection;
    xcb_window_t window = 0;
    const std::shared_ptr<Surface> surface;
    std::uint32_t pixels[colorCount] = {};
    const int socket;
    const std::size_t largestRequest;  // in bytes, without BIG-REQUESTS
    const BitmapFormat bitmapFormat;

    ScreenUpdate update;
    bool shown = false;                        // exposed once: from then on the picture is sent
    std::vector<ScreenPiece> held;             // what was drawn before, ready for the first showing
    std::size_t heldBytes = 0;                 // their pixels and boxes, in bytes
    unsigned long drawingsSent = 0;            // the drawing calls sent, counted
    xcb_gcontext_t bitmapGc = 0;               // for bitmaps, in two colours
    std::uint32_t bitmapColors[2] = {};        // its foreground and background now
    xcb_gcontext_t colorGcs[colorCount] = {};  // for fills, one colour each

    void send(const ScreenPiece &piece);
    xcb_gcontext_t gcFor(int color);
};

#endif
