#include "x11_window.h"

#include "graphics.h"
#include "escape.h"
#include "utf8.h"
#include "notice.h"
#include "connection_talk.h"
#include "palette.h"
#include "screen_update.h"
#include "window_link.h"
#include "xlib_calls.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Xlib's functions, set once by initialiseX11 before any window's thread
// starts.
const XlibCalls *loadedXlib = nullptr;

const XlibCalls &xlib()
{
    return *loadedXlib;
}

// One X11 window and its display connection, owned and used only by the
// window's thread.
class X11Window {
public:
    explicit X11Window(WindowLink &link);

    // Connects, shows the window and serves it until it is to close or its
    // display is lost.
    void run(int left, int top);

    // Whether the thread is inside XOpenDisplay.
    bool connecting() const { return opening; }

    // Xlib found the connection broken while it was being opened, before a
    // handler of this window's own could be set. Returning would let Xlib
    // end the process, so the thread says why and then sleeps for good: it
    // is left to itself, owning everything it still touches.
    [[noreturn]] void lostWhileConnecting();

    // A request failed because another client destroyed the window, before
    // its DestroyNotify arrived or (some servers free the window's GCs with
    // it) while closing: the window is gone, and that is all.
    bool failedForLostWindow(const XErrorEvent &error);

private:
    WindowLink &link;
    Surface &surface;
    ScreenUpdate update;  // what the server shows and what it must be sent
    bool opening = false;
    ConnectionTalkTaken *connectionTalk = nullptr;  // while opening
    bool exposed = false;
    bool gone = false;    // the connection or the window is lost
    bool windowExists = false;

    Display *display = nullptr;
    Window window = 0;
    GC bitmapGc = nullptr;            // for bitmaps, in two colours
    GC colorGcs[colorCount] = {};     // for fills, one colour each
    Atom deleteWindow = 0;
    unsigned long pixels[colorCount] = {};

    static void onConnectionLost(Display *, void *self);
    void lose(const char *noticeFormat, const char *reason);
    std::string create(int left, int top);  // "", or why the window cannot be shown
    void setProperties(int left, int top, int width, int height);
    void choosePixels(Visual *visual, Colormap colormap);
    void serve();
    void handle(const XEvent &event);
    void windowDestroyed();
    void keyPressed(XKeyEvent key);
    unsigned long long present();  // the last change taken
    void send(const ScreenPiece &piece);
    GC gcFor(int color);
    void destroy();
};


// An 8-bit channel placed into the bits of a TrueColor mask.
unsigned long scaled(unsigned value, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    unsigned long maximum = mask >> shift;
    return ((value * maximum + 127) / 255) << shift;
}

X11Window::X11Window(WindowLink &link)
    : link(link), surface(*link.surface), update(surface.frame.width, surface.frame.height)
{
}

void X11Window::run(int left, int top)
{
    std::string whyNot = create(left, top);
    if (!whyNot.empty()) {
        link.settle(whyNot.c_str());
        return;
    }
    serve();
    destroy();
}

void X11Window::lostWhileConnecting()
{
    if (connectionTalk)
        connectionTalk->release();
    link.abandon("the display went away");
    for (;;)
        pause();
}

// Xlib calls this instead of ending the process when the display goes away;
// the window's thread then stops using the connection.
void X11Window::onConnectionLost(Display *, void *self)
{
    static_cast<X11Window *>(self)->lose("the display of window \"%s\" went away; it is kept off screen",
                                        "the display went away");
}

void X11Window::lose(const char *noticeFormat, const char *reason)
{
    if (!gone)
        notice(noticeFormat, escaped(surface.title.c_str()).c_str());
    gone = true;
    link.settle(reason);
}

std::string X11Window::create(int left, int top)
{
    // The keyboard extension costs two round trips and is not needed for
    // the few keys a window takes.
    xlib().XkbIgnoreExtension(True);
    ConnectionTalkTaken talk;
    connectionTalk = &talk;
    opening = true;
    display = xlib().XOpenDisplay(nullptr);
    opening = false;
    connectionTalk = nullptr;
    std::string said = talk.release();
    if (!display) {
        const char *name = xlib().XDisplayName(nullptr);
        std::string whyNot = name && *name ? "cannot open display \"" + escaped(name) + "\"" : "no display is set";
        if (!said.empty())
            whyNot += " (the server said: " + escaped(said.c_str()) + ")";
        return whyNot;
    }
    xlib().XSetIOErrorExitHandler(display, onConnectionLost, this);
    int width = surface.frame.width, height = surface.frame.height;
    int screen = DefaultScreen(display);
    choosePixels(DefaultVisual(display, screen), DefaultColormap(display, screen));

    window = xlib().XCreateSimpleWindow(display, RootWindow(display, screen), left, top, unsigned(width),
                                        unsigned(height), 0, pixels[BLACK], pixels[BLACK]);
    windowExists = true;
    bitmapGc = xlib().XCreateGC(display, window, 0, nullptr);
    setProperties(left, top, width, height);
    xlib().XSelectInput(display, window, ExposureMask | KeyPressMask | StructureNotifyMask);
    xlib().XMapWindow(display, window);
    xlib().XFlush(display);
    return "";
}

void X11Window::setProperties(int left, int top, int width, int height)
{
    XSizeHints *hints = xlib().XAllocSizeHints();
    if (hints) {
        hints->flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
        hints->x = left;
        hints->y = top;
        hints->width = hints->min_width = hints->max_width = width;
        hints->height = hints->min_height = hints->max_height = height;
        xlib().XSetWMNormalHints(display, window, hints);
        xlib().XFree(hints);
    }
    // WM_NAME is Latin-1 by its type, _NET_WM_NAME UTF-8.
    const std::string latin1Title = latin1Of(surface.title.c_str());
    const std::string title = validUtf8(surface.title.c_str());
    xlib().XStoreName(display, window, latin1Title.c_str());
    // All atoms in one round trip.
    char *names[] = {const_cast<char *>("UTF8_STRING"), const_cast<char *>("_NET_WM_NAME"),
                     const_cast<char *>("WM_PROTOCOLS"), const_cast<char *>("WM_DELETE_WINDOW")};
    Atom atoms[4] = {};
    xlib().XInternAtoms(display, names, 4, False, atoms);
    xlib().XChangeProperty(display, window, atoms[1], atoms[0], 8, PropModeReplace,
                           reinterpret_cast<const unsigned char *>(title.data()), int(title.size()));
    deleteWindow = atoms[3];
    xlib().XChangeProperty(display, window, atoms[2], XA_ATOM, 32, PropModeReplace,
                           reinterpret_cast<const unsigned char *>(&deleteWindow), 1);
}

// The server's pixel value for each BGI colour.
void X11Window::choosePixels(Visual *visual, Colormap colormap)
{
    for (int color = 0; color < colorCount; ++color) {
        Rgb rgb = paletteColor(color);
        if (visual->c_class == TrueColor) {
            pixels[color] = scaled(rgb.red, visual->red_mask) | scaled(rgb.green, visual->green_mask) |
                            scaled(rgb.blue, visual->blue_mask);
            continue;
        }
        XColor wanted{};
        wanted.red = std::uint16_t(rgb.red * 257);
        wanted.green = std::uint16_t(rgb.green * 257);
        wanted.blue = std::uint16_t(rgb.blue * 257);
        wanted.flags = DoRed | DoGreen | DoBlue;
        pixels[color] = xlib().XAllocColor(display, colormap, &wanted)
                            ? wanted.pixel
                            : (color == BLACK ? BlackPixel(display, DefaultScreen(display))
                                              : WhitePixel(display, DefaultScreen(display)));
    }
}

void X11Window::serve()
{
    pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {link.wakeFd, POLLIN, 0}};
    while (!gone && !link.isStopping()) {
        while (!gone && xlib().XPending(display)) {
            XEvent event;
            xlib().XNextEvent(display, &event);
            handle(event);
        }
        if (gone)
            break;
        unsigned long long taken = present();
        // Sending can pull events into Xlib's queue: they are handled
        // before sleeping, since the socket no longer shows them.
        if (gone || xlib().XEventsQueued(display, QueuedAlready) > 0)
            continue;
        // A drawing call mostly follows another at once: it is taken
        // without the round of a wake-up through poll.
        if (link.changeComesSoon(taken)) {
            link.takeWakeUps();
            continue;
        }
        if (poll(waits, 2, -1) > 0 && (waits[1].revents & POLLIN))
            link.takeWakeUps();
    }
}

void X11Window::handle(const XEvent &event)
{
    if (event.type == Expose) {
        // The server has painted the area with the window's background.
        const XExposeEvent &area = event.xexpose;
        update.exposed(Rect{area.x, area.y, area.x + area.width, area.y + area.height});
        if (!exposed && area.count == 0) {
            exposed = true;
            link.settle();
        }
    } else if (event.type == KeyPress) {
        keyPressed(event.xkey);
    } else if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteWindow) {
        link.closeRequested();
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
        windowDestroyed();
    }
}

bool X11Window::failedForLostWindow(const XErrorEvent &error)
{
    bool aboutTheWindow =
        error.resourceid == window && (error.error_code == BadWindow || error.error_code == BadDrawable);
    bool afterItsEnd = !windowExists && error.error_code == BadGC;
    if (!aboutTheWindow && !afterItsEnd)
        return false;
    if (windowExists)
        windowDestroyed();
    return true;
}

void X11Window::windowDestroyed()
{
    windowExists = false;
    lose("window \"%s\" was closed by another program; it is kept off screen",
         "the window was closed by another program");
}

// Any key but a modifier pressed alone is passed on, with its character
// when it has one; what it means is not the connection's to say.
void X11Window::keyPressed(XKeyEvent key)
{
    char text[8];
    KeySym symbol = NoSymbol;
    int length = xlib().XLookupString(&key, text, int(sizeof text), &symbol, nullptr);
    if (IsModifierKey(symbol) || symbol == NoSymbol)
        return;
    link.keyPressed(PressedKey{length == 1 ? int(static_cast<unsigned char>(text[0])) : -1,
                               static_cast<unsigned long>(symbol), (key.state & ControlMask) != 0});
}

// Takes what was drawn since the last call, sends what differs from the
// screen and tells the drawing side that it is on the connection; returns
// the last change it took. What differs is read from the picture itself,
// under its lock: the drawing side waits for this anyway, and no copy of
// the picture is kept.
unsigned long long X11Window::present()
{
    unsigned long long handedOver = link.handedOver();
    std::vector<ScreenPiece> pieces;
    {
        std::lock_guard<std::mutex> guard(surface.lock);
        update.drawn(surface.changed);
        surface.changed = Rect{};
        if (exposed && update.pending())
            pieces = update.pieces(surface.frame);
    }
    if (!pieces.empty()) {
        for (const ScreenPiece &piece : pieces)
            send(piece);
        xlib().XFlush(display);
    }
    link.written(handedOver);
    return handedOver;
}

void X11Window::send(const ScreenPiece &piece)
{
    if (piece.kind == ScreenPiece::rectangles) {
        if (piece.boxes.size() == 1) {
            const Rect &box = piece.boxes[0];
            xlib().XFillRectangle(display, window, gcFor(piece.color), box.left, box.top,
                                  unsigned(box.right - box.left), unsigned(box.bottom - box.top));
            return;
        }
        std::vector<XRectangle> rectangles;
        for (const Rect &box : piece.boxes)
            rectangles.push_back(XRectangle{short(box.left), short(box.top),
                                            static_cast<unsigned short>(box.right - box.left),
                                            static_cast<unsigned short>(box.bottom - box.top)});
        xlib().XFillRectangles(display, window, gcFor(piece.color), rectangles.data(), int(rectangles.size()));
        return;
    }
    const Rect &area = piece.area;
    int width = area.right - area.left, height = area.bottom - area.top;
    XImage image = {};
    image.width = width;
    image.height = height;
    image.format = XYBitmap;
    image.data = reinterpret_cast<char *>(const_cast<std::uint8_t *>(piece.bits.data()));
    image.byte_order = MSBFirst;
    image.bitmap_unit = 8;
    image.bitmap_bit_order = MSBFirst;
    image.bitmap_pad = 8;
    image.depth = 1;
    image.bytes_per_line = (width + 7) / 8;
    image.bits_per_pixel = 1;
    xlib().XInitImage(&image);
    xlib().XSetBackground(display, bitmapGc, pixels[piece.background]);
    xlib().XSetForeground(display, bitmapGc, pixels[piece.color]);
    xlib().XPutImage(display, window, bitmapGc, &image, 0, 0, area.left, area.top, unsigned(width), unsigned(height));
}

// A window GC that fills in one colour, made when first needed.
GC X11Window::gcFor(int color)
{
    if (!colorGcs[color]) {
        XGCValues values;
        values.foreground = pixels[color];
        colorGcs[color] = xlib().XCreateGC(display, window, GCForeground, &values);
    }
    return colorGcs[color];
}

void X11Window::destroy()
{
    if (!gone && windowExists)
        xlib().XDestroyWindow(display, window);
    // The server frees a closed connection's GCs; their memory here is ours.
    xlib().XFreeGC(display, bitmapGc);
    for (GC colorGc : colorGcs)
        if (colorGc)
            xlib().XFreeGC(display, colorGc);
    xlib().XCloseDisplay(display);
}

thread_local X11Window *serving = nullptr;  // the window this thread serves

// A window's thread reports a lost connection itself; Xlib's default would
// print its own message and end the process. While a connection is being
// opened there is no handler of the window's own yet.
int onConnectionError(Display *)
{
    if (serving && serving->connecting())
        serving->lostWhileConnecting();
    return 0;
}

// A failed request (say, a colour that cannot be had) is not worth ending
// the process for: it is reported and the window goes on. Requests that
// failed because the window was destroyed from outside say nothing more.
int reportRequestError(Display *display, XErrorEvent *error)
{
    if (serving && serving->failedForLostWindow(*error))
        return 0;
    char text[256];
    xlib().XGetErrorText(display, error->error_code, text, int(sizeof text));
    notice("X request %d failed: %s", int(error->request_code), text);
    return 0;
}

}  // namespace

std::string initialiseX11()
{
    // Without a display there is nothing to connect to: no library is
    // loaded and no thread is started for it.
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name)
        return "no display is set";
    std::string whyNot;
    const XlibCalls *calls = loadXlib(whyNot);
    if (!calls)
        return whyNot;
    static std::once_flag once;
    std::call_once(once, [calls] {
        loadedXlib = calls;
        xlib().XInitThreads();
        xlib().XSetIOErrorHandler(onConnectionError);
        xlib().XSetErrorHandler(reportRequestError);
    });
    return "";
}

void serveX11Window(WindowLink &link, int left, int top)
{
    X11Window window(link);
    serving = &window;
    try {
        window.run(left, top);
    } catch (...) {
        serving = nullptr;
        throw;
    }
    serving = nullptr;
}
