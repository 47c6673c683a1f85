#include "window_thread.h"

#include "notice.h"
#include "palette.h"
#include "png_file.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>

namespace {

// One X11 window and its display connection, owned and used only by the
// window's thread.
class X11Window {
public:
    X11Window(Surface &surface, int wakeFd, const std::atomic<bool> &stopping, bool closeEndsProcess)
        : surface(surface), wakeFd(wakeFd), stopping(stopping), closeEndsProcess(closeEndsProcess)
    {
    }

    // Tells opened why the window cannot be shown, or "" once it is.
    void run(int left, int top, std::promise<std::string> &opened)
    {
        std::string whyNot;
        if (!create(left, top, whyNot)) {
            opened.set_value(whyNot);
            return;
        }
        opened.set_value("");
        serve();
        destroy();
    }

private:
    Surface &surface;
    int wakeFd;
    const std::atomic<bool> &stopping;
    bool closeEndsProcess;

    Display *display = nullptr;
    bool connectionLost = false;
    Window window = 0;
    XImage *image = nullptr;  // the picture in the server's pixel format
    Atom deleteWindow = 0;
    unsigned long pixels[colorCount] = {};

    // Xlib calls this instead of ending the process when the display goes
    // away; the window's thread then stops using the connection.
    static void onConnectionLost(Display *, void *self)
    {
        auto *window = static_cast<X11Window *>(self);
        if (!window->connectionLost)
            notice("the display of window \"%s\" went away; it is kept off screen", window->surface.title.c_str());
        window->connectionLost = true;
    }

    bool create(int left, int top, std::string &whyNot)
    {
        display = XOpenDisplay(nullptr);
        if (!display) {
            const char *name = XDisplayName(nullptr);
            whyNot = name && *name ? "cannot open display \"" + std::string(name) + "\"" : "no display is set";
            return false;
        }
        XSetIOErrorExitHandler(display, onConnectionLost, this);
        int width = surface.frame.width, height = surface.frame.height;
        int screen = DefaultScreen(display);
        Visual *visual = DefaultVisual(display, screen);
        int depth = DefaultDepth(display, screen);
        choosePixels(visual, DefaultColormap(display, screen));

        char *data = static_cast<char *>(std::calloc(std::size_t(width) * height, 4));
        image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, data, unsigned(width),
                             unsigned(height), 32, 0);
        if (!image) {
            std::free(data);
            whyNot = "no image could be made for the display";
            XCloseDisplay(display);
            return false;
        }

        window = XCreateSimpleWindow(display, RootWindow(display, screen), left, top, unsigned(width),
                                     unsigned(height), 0, pixels[0], pixels[0]);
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
        Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(title.data()), int(title.size()));
        deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, window, &deleteWindow, 1);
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
            pixels[color] = XAllocColor(display, colormap, &wanted) ? wanted.pixel : (color ? 1 : 0);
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

    void serve()
    {
        pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        while (!stopping && !connectionLost) {
            present();
            // Sending can pull events into Xlib's queue, so the queue is
            // drained after it and nothing reads the connection before poll.
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event);
            }
            if (connectionLost || poll(waits, 2, -1) < 0)
                continue;
            if (waits[1].revents & POLLIN) {
                eventfd_t count;
                eventfd_read(wakeFd, &count);
            }
        }
    }

    void handle(const XEvent &event)
    {
        if (event.type == Expose) {
            const XExposeEvent &area = event.xexpose;
            XPutImage(display, window, DefaultGC(display, DefaultScreen(display)), image, area.x, area.y, area.x,
                      area.y, unsigned(area.width), unsigned(area.height));
        } else if (event.type == KeyPress) {
            XKeyEvent key = event.xkey;
            KeySym symbol = XLookupKeysym(&key, 0);
            if ((key.state & ControlMask) && (symbol == XK_s || symbol == XK_S))
                keepPicture(surface, "");
        } else if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteWindow) {
            if (closeEndsProcess) {
                std::fflush(stdout);
                std::quick_exit(0);
            }
        }
    }

    // Converts what was drawn since the last call and sends just that part.
    void present()
    {
        Rect changed;
        {
            std::lock_guard<std::mutex> guard(surface.lock);
            changed = surface.changed;
            surface.changed = Rect{};
            convert(changed);
        }
        if (changed.empty())
            return;
        XPutImage(display, window, DefaultGC(display, DefaultScreen(display)), image, changed.left, changed.top,
                  changed.left, changed.top, unsigned(changed.right - changed.left),
                  unsigned(changed.bottom - changed.top));
    }

    void convert(const Rect &area)
    {
        const Framebuffer &frame = surface.frame;
        bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && littleEndianHost();
        for (int y = area.top; y < area.bottom; ++y) {
            auto *row = reinterpret_cast<std::uint32_t *>(image->data + std::size_t(y) * image->bytes_per_line);
            for (int x = area.left; x < area.right; ++x) {
                unsigned long pixel = pixels[frame.at(x, y)];
                if (direct)
                    row[x] = std::uint32_t(pixel);
                else
                    XPutPixel(image, x, y, pixel);
            }
        }
    }

    static bool littleEndianHost()
    {
        const std::uint16_t probe = 1;
        unsigned char first;
        std::memcpy(&first, &probe, 1);
        return first == 1;
    }

    void destroy()
    {
        if (!connectionLost)
            XDestroyWindow(display, window);
        XDestroyImage(image);
        XCloseDisplay(display);
    }
};

// The window's own thread reports a lost connection; Xlib's default would
// print its own message and end the process.
int ignoreConnectionError(Display *)
{
    return 0;
}

// A failed request (say, a colour that cannot be had) is not worth ending
// the process for: it is reported and the window goes on.
int reportRequestError(Display *display, XErrorEvent *error)
{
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
        XSetIOErrorHandler(ignoreConnectionError);
        XSetErrorHandler(reportRequestError);
    });
}

}  // namespace

WindowThread::WindowThread(Surface &surface, int wakeFd) : surface(surface), wakeFd(wakeFd) {}

std::unique_ptr<WindowThread> WindowThread::start(Surface &surface, int left, int top, bool closeEndsProcess,
                                                  std::string &whyNot)
{
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        whyNot = std::string("the window's thread could not be woken: ") + std::strerror(errno);
        return nullptr;
    }
    initialiseXlibOnce();
    std::unique_ptr<WindowThread> window(new WindowThread(surface, wakeFd));
    std::promise<std::string> opened;
    window->shown = opened.get_future().share();
    WindowThread *self = window.get();
    // The thread owns the promise, so the shared state outlives its last use.
    window->thread = std::thread([self, left, top, closeEndsProcess, opened = std::move(opened)]() mutable {
        // A display that goes away mid-write must not end the process with
        // SIGPIPE: blocked here, it only fails this thread's write, and
        // Xlib then reports the lost connection.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        X11Window(self->surface, self->wakeFd, self->stopping, closeEndsProcess).run(left, top, opened);
    });
    return window;
}

std::string WindowThread::whyNotShown()
{
    return shown.get();
}

void WindowThread::wake()
{
    eventfd_write(wakeFd, 1);
}

WindowThread::~WindowThread()
{
    stopping = true;
    wake();
    if (thread.joinable())
        thread.join();
    close(wakeFd);
}
