#include "window_thread.h"

#include "graphics.h"
#include "keys.h"
#include "notice.h"
#include "palette.h"
#include "png_file.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// What the caller's thread and the window's thread share. The window's
// thread holds a reference of its own, so a thread that is left to itself
// never touches freed memory.
struct WindowLink {
    WindowLink(std::shared_ptr<Surface> surface, int wakeFd, bool closeEndsProcess)
        : surface(std::move(surface)), wakeFd(wakeFd), closeEndsProcess(closeEndsProcess)
    {
    }

    ~WindowLink() { close(wakeFd); }

    const std::shared_ptr<Surface> surface;
    const int wakeFd;  // wakes the window's thread
    const bool closeEndsProcess;

    std::mutex lock;                  // guards what follows; taken after the surface's lock, never before
    std::condition_variable changed;  // something below changed
    bool stopping = false;            // the window is to close
    bool settled = false;             // the window is on screen, or known not to be
    std::string whyNot;               // why it is not (or no longer) on screen
    unsigned long long requested = 0; // changes handed to the window's thread
    unsigned long long written = 0;   // ... of which all up to this one are on the connection
    bool stalled = false;             // the last hand-over was not taken within the bound
    bool finished = false;            // the window's thread has ended
    bool abandoned = false;           // the window's thread will never end

    void wake() { eventfd_write(wakeFd, 1); }

    // The window is on screen, or (with a reason) it is not, or no longer.
    void settle(const std::string &reason = "")
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (whyNot.empty())
                whyNot = reason;
            settled = true;
        }
        changed.notify_all();
    }
};

namespace {

// How long anyone waits for a display: connecting, the first map, a drawing
// call's way to the connection, closing.
const auto displayBound = std::chrono::seconds(2);

// The picture is compared with what the server shows in tiles of this size,
// and only tiles that differ are sent.
const int tileSize = 8;

// Joins rectangles row by row: one with the same columns as a rectangle that
// ends on the row just above continues it downwards.
class DownwardJoin {
public:
    void add(const Rect &box)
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

    void endRow()
    {
        done.insert(done.end(), open.begin(), open.end());
        open.swap(growing);
        growing.clear();
    }

    const std::vector<Rect> &finish()
    {
        endRow();
        endRow();
        return done;
    }

private:
    std::vector<Rect> done, open, growing;
};

class X11Window;
thread_local X11Window *connecting = nullptr;  // the window whose thread is in XOpenDisplay
thread_local X11Window *serving = nullptr;     // the window this thread serves

// One X11 window and its display connection, owned and used only by the
// window's thread.
class X11Window {
public:
    explicit X11Window(WindowLink &link)
        : link(link), surface(*link.surface), latest(surface.frame.width, surface.frame.height),
          shown(surface.frame.width, surface.frame.height)
    {
    }

    void run(int left, int top)
    {
        serving = this;
        std::string whyNot;
        if (!create(left, top, whyNot)) {
            link.settle(whyNot);
            return;
        }
        serve();
        destroy();
    }

    // Xlib found the connection broken while it was being opened, before a
    // handler of this window's own could be set. Returning would let Xlib end
    // the process, so the thread says why and then sleeps for good: it is
    // left to itself, owning everything it still touches.
    [[noreturn]] void lostWhileConnecting()
    {
        link.settle("the display went away");
        {
            std::lock_guard<std::mutex> guard(link.lock);
            link.abandoned = true;
        }
        link.changed.notify_all();
        for (;;)
            pause();
    }

private:
    WindowLink &link;
    Surface &surface;
    Framebuffer latest;  // the surface as last taken from it
    Framebuffer shown;   // what the server shows, as far as this thread knows
    Rect pending;        // where latest may differ from shown
    bool exposed = false;
    bool gone = false;   // the connection or the window is lost
    bool windowExists = false;

    Display *display = nullptr;
    Window window = 0;
    GC gc = nullptr;                  // for bitmaps, in two colours
    GC colorGcs[colorCount] = {};     // for fills, one colour each
    Atom deleteWindow = 0;
    unsigned long pixels[colorCount] = {};

    // Xlib calls this instead of ending the process when the display goes
    // away; the window's thread then stops using the connection.
    static void onConnectionLost(Display *, void *self)
    {
        static_cast<X11Window *>(self)->lose("the display of window \"%s\" went away; it is kept off screen",
                                            "the display went away");
    }

    void lose(const char *noticeFormat, const char *reason)
    {
        if (!gone)
            notice(noticeFormat, surface.title.c_str());
        gone = true;
        link.settle(reason);
    }

    bool create(int left, int top, std::string &whyNot)
    {
        // The keyboard extension costs two round trips and is not needed
        // for the few keys a window takes.
        XkbIgnoreExtension(True);
        connecting = this;
        display = XOpenDisplay(nullptr);
        connecting = nullptr;
        if (!display) {
            const char *name = XDisplayName(nullptr);
            whyNot = name && *name ? "cannot open display \"" + std::string(name) + "\"" : "no display is set";
            return false;
        }
        XSetIOErrorExitHandler(display, onConnectionLost, this);
        int width = surface.frame.width, height = surface.frame.height;
        int screen = DefaultScreen(display);
        choosePixels(DefaultVisual(display, screen), DefaultColormap(display, screen));

        window = XCreateSimpleWindow(display, RootWindow(display, screen), left, top, unsigned(width),
                                     unsigned(height), 0, pixels[BLACK], pixels[BLACK]);
        windowExists = true;
        gc = XCreateGC(display, window, 0, nullptr);
        setProperties(left, top, width, height);
        XSelectInput(display, window, ExposureMask | KeyPressMask | StructureNotifyMask);
        XMapWindow(display, window);
        XFlush(display);
        return true;
    }

    void setProperties(int left, int top, int width, int height)
    {
        XSizeHints *hints = XAllocSizeHints();
        if (hints) {
            hints->flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
            hints->x = left;
            hints->y = top;
            hints->width = hints->min_width = hints->max_width = width;
            hints->height = hints->min_height = hints->max_height = height;
            XSetWMNormalHints(display, window, hints);
            XFree(hints);
        }
        const std::string &title = surface.title;
        XStoreName(display, window, title.c_str());
        // All atoms in one round trip.
        char *names[] = {const_cast<char *>("UTF8_STRING"), const_cast<char *>("_NET_WM_NAME"),
                         const_cast<char *>("WM_PROTOCOLS"), const_cast<char *>("WM_DELETE_WINDOW")};
        Atom atoms[4] = {};
        XInternAtoms(display, names, 4, False, atoms);
        XChangeProperty(display, window, atoms[1], atoms[0], 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(title.data()), int(title.size()));
        deleteWindow = atoms[3];
        XChangeProperty(display, window, atoms[2], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&deleteWindow), 1);
    }

    // The server's pixel value for each BGI colour.
    void choosePixels(Visual *visual, Colormap colormap)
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
            pixels[color] = XAllocColor(display, colormap, &wanted)
                                ? wanted.pixel
                                : (color == BLACK ? BlackPixel(display, DefaultScreen(display))
                                                  : WhitePixel(display, DefaultScreen(display)));
        }
    }

    // An 8-bit channel placed into the bits of a TrueColor mask.
    static unsigned long scaled(unsigned value, unsigned long mask)
    {
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        unsigned long maximum = mask >> shift;
        return ((value * maximum + 127) / 255) << shift;
    }

    bool stopping()
    {
        std::lock_guard<std::mutex> guard(link.lock);
        return link.stopping;
    }

    void serve()
    {
        pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {link.wakeFd, POLLIN, 0}};
        while (!gone && !stopping()) {
            while (!gone && XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event);
            }
            if (gone)
                break;
            present();
            // Sending can pull events into Xlib's queue: they are handled
            // before sleeping, since the socket no longer shows them.
            if (gone || XEventsQueued(display, QueuedAlready) > 0)
                continue;
            if (poll(waits, 2, -1) > 0 && (waits[1].revents & POLLIN)) {
                eventfd_t count;
                eventfd_read(link.wakeFd, &count);
            }
        }
    }

    void handle(const XEvent &event)
    {
        if (event.type == Expose) {
            // The server has painted the area with the window's background.
            const XExposeEvent &area = event.xexpose;
            Rect exposedArea = clipped(Rect{area.x, area.y, area.x + area.width, area.y + area.height});
            fill(shown, exposedArea, BLACK);
            pending.add(exposedArea);
            if (!exposed && area.count == 0) {
                exposed = true;
                link.settle();
            }
        } else if (event.type == KeyPress) {
            takeKey(event.xkey);
        } else if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteWindow) {
            if (link.closeEndsProcess) {
                std::fflush(stdout);
                std::quick_exit(0);
            }
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
            windowDestroyed();
        }
    }

public:
    // A request failed because another client destroyed the window, before
    // its DestroyNotify arrived or (some servers free the window's GCs with
    // it) while closing: the window is gone, and that is all.
    bool failedForLostWindow(const XErrorEvent &error)
    {
        bool aboutTheWindow = error.resourceid == window &&
                              (error.error_code == BadWindow || error.error_code == BadDrawable);
        bool afterItsEnd = !windowExists && error.error_code == BadGC;
        if (!aboutTheWindow && !afterItsEnd)
            return false;
        if (windowExists)
            windowDestroyed();
        return true;
    }

private:
    void windowDestroyed()
    {
        windowExists = false;
        lose("window \"%s\" was closed by another program; it is kept off screen",
             "the window was closed by another program");
    }

    // Ctrl+S keeps the picture; any other key but a modifier pressed alone
    // goes to the keys that getch takes: its character, or for a key without
    // one (an arrow, a function key) 0 and then the low byte of its keysym.
    void takeKey(XKeyEvent key)
    {
        char text[8];
        KeySym symbol = NoSymbol;
        int length = XLookupString(&key, text, int(sizeof text), &symbol, nullptr);
        if (IsModifierKey(symbol) || symbol == NoSymbol)
            return;
        if ((key.state & ControlMask) && (symbol == XK_s || symbol == XK_S)) {
            keepPicture(surface, "");
            return;
        }
        if (length == 1) {
            pushKey(static_cast<unsigned char>(text[0]));
        } else {
            pushKey(0);
            pushKey(int(symbol & 0xFF));
        }
    }

    Rect clipped(Rect area) const
    {
        area.left = std::max(area.left, 0);
        area.top = std::max(area.top, 0);
        area.right = std::min(area.right, shown.width);
        area.bottom = std::min(area.bottom, shown.height);
        return area;
    }

    static void fill(Framebuffer &frame, const Rect &area, int color)
    {
        for (int y = area.top; y < area.bottom; ++y)
            std::fill_n(frame.row(y) + area.left, area.right - area.left, std::uint8_t(color));
    }

    static void copy(const Framebuffer &from, Framebuffer &to, const Rect &area)
    {
        for (int y = area.top; y < area.bottom; ++y)
            std::copy_n(from.row(y) + area.left, area.right - area.left, to.row(y) + area.left);
    }

    // Takes what was drawn since the last call, sends what differs from the
    // screen and tells the drawing thread that it is on the connection.
    void present()
    {
        unsigned long long target;
        {
            std::lock_guard<std::mutex> guard(link.lock);
            target = link.requested;
        }
        {
            std::lock_guard<std::mutex> guard(surface.lock);
            Rect changed = surface.changed;
            surface.changed = Rect{};
            if (!changed.empty())
                copy(surface.frame, latest, changed);
            pending.add(changed);
        }
        if (exposed && !pending.empty()) {
            sendDifferences(pending);
            pending = Rect{};
            XFlush(display);
        }
        {
            std::lock_guard<std::mutex> guard(link.lock);
            link.written = std::max(link.written, target);
            link.stalled = false;
        }
        link.changed.notify_all();
    }

    bool tileDiffers(int left, int top) const
    {
        int right = std::min(left + tileSize, latest.width), bottom = std::min(top + tileSize, latest.height);
        for (int y = top; y < bottom; ++y)
            if (std::memcmp(latest.row(y) + left, shown.row(y) + left, std::size_t(right - left)) != 0)
                return true;
        return false;
    }

    // Sends the parts of the area that differ from what the server shows:
    // runs of differing tiles along each row of tiles, joined with runs of
    // the same width just below them, so that a tall bar goes as one piece.
    void sendDifferences(const Rect &area)
    {
        DownwardJoin pieces;
        for (int top = area.top / tileSize * tileSize; top < area.bottom; top += tileSize) {
            int bottom = std::min(top + tileSize, latest.height);
            for (int left = area.left / tileSize * tileSize; left < area.right;) {
                if (!tileDiffers(left, top)) {
                    left += tileSize;
                    continue;
                }
                int right = left;
                while (right < area.right && tileDiffers(right, top))
                    right += tileSize;
                pieces.add(Rect{left, top, std::min(right, latest.width), bottom});
                left = right;
            }
            pieces.endRow();
        }
        for (const Rect &piece : pieces.finish()) {
            sendPiece(piece);
            copy(latest, shown, piece);
        }
    }

    // Sends a piece compactly: one colour as a filled rectangle; the two
    // commonest as one opaque bitmap; each other colour as rectangles of its
    // spans, joined downwards where they line up.
    void sendPiece(const Rect &piece)
    {
        int counts[colorCount] = {};
        for (int y = piece.top; y < piece.bottom; ++y)
            for (int x = piece.left; x < piece.right; ++x)
                ++counts[latest.at(x, y)];
        int order[colorCount];
        for (int color = 0; color < colorCount; ++color)
            order[color] = color;
        std::stable_sort(order, order + colorCount, [&](int a, int b) { return counts[a] > counts[b]; });

        unsigned width = unsigned(piece.right - piece.left), height = unsigned(piece.bottom - piece.top);
        if (counts[order[1]] == 0) {
            XFillRectangle(display, window, gcFor(order[0]), piece.left, piece.top, width, height);
            return;
        }
        XSetBackground(display, gc, pixels[order[0]]);
        XSetForeground(display, gc, pixels[order[1]]);
        XImage bitmap = bitmapOf(piece, order[1]);
        XPutImage(display, window, gc, &bitmap, 0, 0, piece.left, piece.top, width, height);
        for (int rank = 2; rank < colorCount && counts[order[rank]] > 0; ++rank)
            fillSpans(piece, order[rank]);
    }

    // A window GC that fills in one colour, made when first needed.
    GC gcFor(int color)
    {
        if (!colorGcs[color]) {
            XGCValues values;
            values.foreground = pixels[color];
            colorGcs[color] = XCreateGC(display, window, GCForeground, &values);
        }
        return colorGcs[color];
    }

    void fillSpans(const Rect &piece, int color)
    {
        DownwardJoin spans;
        for (int y = piece.top; y < piece.bottom; ++y) {
            const std::uint8_t *row = latest.row(y);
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
        std::vector<XRectangle> rectangles;
        for (const Rect &span : spans.finish())
            rectangles.push_back(XRectangle{short(span.left), short(span.top),
                                            static_cast<unsigned short>(span.right - span.left),
                                            static_cast<unsigned short>(span.bottom - span.top)});
        XFillRectangles(display, window, gcFor(color), rectangles.data(), int(rectangles.size()));
    }

    // A one-bit image of the piece: set where the picture has the colour. Its
    // bits live in this object until the next call.
    XImage bitmapOf(const Rect &piece, int color)
    {
        int width = piece.right - piece.left, height = piece.bottom - piece.top, bytesPerLine = (width + 7) / 8;
        bits.assign(std::size_t(bytesPerLine) * std::size_t(height), 0);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t *row = latest.row(piece.top + y) + piece.left;
            unsigned char *out = bits.data() + std::size_t(y) * std::size_t(bytesPerLine);
            for (int x = 0; x < width; ++x)
                if (row[x] == color)
                    out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        }
        XImage image = {};
        image.width = width;
        image.height = height;
        image.format = XYBitmap;
        image.data = reinterpret_cast<char *>(bits.data());
        image.byte_order = MSBFirst;
        image.bitmap_unit = 8;
        image.bitmap_bit_order = MSBFirst;
        image.bitmap_pad = 8;
        image.depth = 1;
        image.bytes_per_line = bytesPerLine;
        image.bits_per_pixel = 1;
        XInitImage(&image);
        return image;
    }

    std::vector<unsigned char> bits;

    void destroy()
    {
        if (!gone && windowExists)
            XDestroyWindow(display, window);
        // The server frees a closed connection's GCs; their memory here is ours.
        XFreeGC(display, gc);
        for (GC colorGc : colorGcs)
            if (colorGc)
                XFreeGC(display, colorGc);
        XCloseDisplay(display);
    }
};

// A window's thread reports a lost connection itself; Xlib's default would
// print its own message and end the process. While a connection is being
// opened there is no handler of the window's own yet.
int onConnectionError(Display *)
{
    if (connecting)
        connecting->lostWhileConnecting();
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
    XGetErrorText(display, error->error_code, text, int(sizeof text));
    notice("X request %d failed: %s", int(error->request_code), text);
    return 0;
}

void initialiseXlibOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetIOErrorHandler(onConnectionError);
        XSetErrorHandler(reportRequestError);
    });
}

}  // namespace

std::unique_ptr<WindowThread> WindowThread::start(std::shared_ptr<Surface> surface, int left, int top,
                                                  bool closeEndsProcess, std::string &whyNot)
{
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        whyNot = std::string("the window's thread could not be woken: ") + std::strerror(errno);
        return nullptr;
    }
    initialiseXlibOnce();
    auto link = std::make_shared<WindowLink>(std::move(surface), wakeFd, closeEndsProcess);
    std::unique_ptr<WindowThread> handle(new WindowThread(link));
    handle->thread = std::thread([link, left, top] {
        // A display that goes away mid-write must not end the process with
        // SIGPIPE: blocked here, it only fails this thread's write, and
        // Xlib then reports the lost connection.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        X11Window(*link).run(left, top);
        {
            std::lock_guard<std::mutex> guard(link->lock);
            link->finished = true;
            link->settled = true;
        }
        link->changed.notify_all();
    });
    return handle;
}

void WindowThread::waitUntilShown()
{
    std::unique_lock<std::mutex> guard(link->lock);
    link->changed.wait_for(guard, displayBound, [this] { return link->settled; });
}

void WindowThread::show()
{
    unsigned long long wanted;
    {
        std::lock_guard<std::mutex> guard(link->lock);
        if (link->finished)
            return;  // no thread to show it (say, no display): no wake-up to send
        wanted = ++link->requested;
    }
    link->wake();
    std::unique_lock<std::mutex> guard(link->lock);
    // Only a window on screen is waited for, and not again once it has
    // failed to keep up within the bound.
    if (!link->settled || !link->whyNot.empty() || link->finished || link->stalled)
        return;
    if (!link->changed.wait_for(guard, displayBound, [this, wanted] {
            return link->written >= wanted || !link->whyNot.empty() || link->finished;
        }))
        link->stalled = true;
}

std::string WindowThread::close()
{
    if (closed)
        return whyNotShown;
    closed = true;
    {
        std::lock_guard<std::mutex> guard(link->lock);
        link->stopping = true;
    }
    link->wake();
    bool ended;
    {
        std::unique_lock<std::mutex> guard(link->lock);
        ended = !link->abandoned && link->changed.wait_for(guard, displayBound, [this] { return link->finished; });
        if (!ended && link->whyNot.empty())
            link->whyNot = "the display did not answer";
        whyNotShown = link->whyNot;
    }
    if (ended)
        thread.join();
    else
        thread.detach();
    return whyNotShown;
}

WindowThread::~WindowThread()
{
    close();
}
