// A window's connection to its X11 display, shared by the window's thread,
// which reads the events, and the drawing side, which writes its own
// changes: libxcb lets any thread write requests. Whoever writes sends what
// the display lacks of the picture, under one lock so that pieces go in
// order, and a write that the display does not take within a bound cuts
// the connection off.
#ifndef GRAPHICS_X11_CONNECTION_H
#define GRAPHICS_X11_CONNECTION_H

#include "palette.h"
#include "screen_update.h"
#include "surface.h"
#include "window_link.h"
#include "xcb_calls.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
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

class X11Connection : public DisplayOutput {
public:
    // Takes over a connection with a window on it, whose colours are given
    // as the display's pixel values; wakeFd wakes the window's thread.
    X11Connection(const XcbCalls &xcb, xcb_connection_t *connection, xcb_window_t window,
                  std::shared_ptr<Surface> surface, const std::uint32_t (&pixels)[colorCount], int wakeFd);
    ~X11Connection() override;  // disconnects

    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    // The drawing side.
    void present() override;
    void cutOff() override;

    // The window's thread.
    int descriptor() const { return socket; }
    // The next event, from the display or one a drawing call's write took
    // in on the way; null when none waits.
    xcb_generic_event_t *nextEvent();
    // The display painted an area with the window's background: it is sent
    // its part of the picture, by this thread unless a drawing call is
    // writing, which then sends it. From the last of the first series of
    // exposures on, the picture is sent.
    void exposed(const Rect &area, bool lastOfSeries);
    // Readable when a drawing call's write waits on the display.
    int stuckWriteFd() const { return stuckTimer; }
    // Whether a drawing call's write has waited for displayBound; the
    // connection is then cut off.
    bool cutForStuckWrite();
    // Why a drawing call gave the window up, or null.
    const char *failed() const { return failure; }

private:
    const XcbCalls &xcb;
    xcb_connection_t *const xcbConnection;
    const xcb_window_t window;
    const std::shared_ptr<Surface> surface;
    std::uint32_t pixels[colorCount];
    const int wakeFd;
    const int stuckTimer;
    const int socket;
    const std::size_t largestRequest;  // in bytes, without BIG-REQUESTS
    const BitmapFormat bitmapFormat;

    // The turn to send, a lock that can be waited for within a bound: whoever
    // holds it has update and the GCs to itself. Taken before the surface's
    // lock.
    class SendTurn {
    public:
        bool take(std::chrono::milliseconds within);  // false when not had in time
        void give();

        // A turn taken, given back however the sending ends.
        struct Held {
            explicit Held(SendTurn &turn) : turn(turn) {}
            ~Held() { turn.give(); }
            Held(const Held &) = delete;
            Held &operator=(const Held &) = delete;
            SendTurn &turn;
        };

    private:
        std::mutex lock;
        std::condition_variable given;
        bool taken = false;
    };
    SendTurn sendTurn;
    ScreenUpdate update;
    xcb_gcontext_t bitmapGc = 0;             // for bitmaps, in two colours
    std::uint32_t bitmapColors[2] = {};      // its foreground and background now
    xcb_gcontext_t colorGcs[colorCount] = {};  // for fills, one colour each
    std::atomic<bool> stalled{false};  // the window's thread's own write held the lock past the bound

    std::mutex exposureLock;  // guards what follows; taken last
    Rect exposures;           // painted by the display, not yet sent
    bool exposureWaiting = false;
    bool shown = false;       // exposed once: from then on the picture is sent

    std::mutex eventsLock;    // guards handedEvents, and keeps events in order
    std::deque<xcb_generic_event_t *> handedEvents;
    std::atomic<bool> writing{false};  // a drawing call writes to the display
    std::atomic<std::chrono::steady_clock::rep> writeStarted{0};  // when the last one began
    std::atomic<bool> timerArmed{false};
    std::atomic<const char *> failure{nullptr};

    // A drawing call's write, watched by the window's thread through the
    // timer, which the first write arms.
    class WriteWatched {
    public:
        explicit WriteWatched(X11Connection &connection);
        ~WriteWatched();

    private:
        X11Connection &connection;
    };

    void sendExposuresIfFree();
    void sendWhatDiffers();
    void send(const ScreenPiece &piece);
    xcb_gcontext_t gcFor(int color);
    void flush();
    void handOverEventsTakenIn();
};

#endif
