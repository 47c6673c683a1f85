/*
 * Watches and drives another program's window through Xlib. Windows are found by title, input
 * reaches them either as events sent straight to the window or as fake keys on the server's
 * keyboard, and their pixels are fetched and turned into 8-bit colours for comparison with
 * bgiPalette. The caller passes in the connection it owns, except in windowAppears, which opens
 * and closes its own. The waiting functions poll with short sleeps and give up after a time limit
 * or a number of tries.
 */
#include "x_client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <sstream>
#include <thread>

// Looks through the root window's direct children, so a window that a window manager has put
// inside a frame is not seen. The time is checked after a search, so a timeout of 0 still gets one
// look.
Window findWindow(Display *display, const std::string &title, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Window root, parent, *children = nullptr, found = 0;
        unsigned count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && !found; ++i) {
            char *name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                if (title == name)
                    found = children[i];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        if (found || std::chrono::steady_clock::now() >= deadline)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string utf8Title(Display *display, Window window)
{
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    // The length 256 counts 4-byte units, so at most 1024 bytes of title are fetched; items then
    // counts bytes, as UTF-8 text is stored in 8-bit format. A window without the property gives
    // no data and so an empty title.
    XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
                       XInternAtom(display, "UTF8_STRING", False), &type, &format, &items, &after, &data);
    std::string title = data ? std::string(reinterpret_cast<char *>(data), items) : "";
    if (data)
        XFree(data);
    return title;
}

void pressCloseButton(Display *display, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

void pressKey(Display *display, Window window, KeySym key, unsigned modifiers)
{
    XEvent event = {};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    // A keycode stands for a physical key, so the same code serves a and A; the modifiers in state
    // make the difference.
    event.xkey.state = modifiers;
    event.xkey.keycode = XKeysymToKeycode(display, key);
    XSendEvent(display, window, True, KeyPressMask, &event);
    XFlush(display);
}

namespace {

// Scales one colour field to 0..255, rounded to nearest. Mask 0xF800 gives shift 11 and maximum
// 31, so a field of 16 becomes (16 * 255 + 15) / 31 = 132. The mask's bits must be adjacent.
int channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    unsigned long maximum = mask >> shift;
    return int((((pixel & mask) >> shift) * 255 + maximum / 2) / maximum);
}

}  // namespace

Rgb8 screenColor(XImage *image, int x, int y)
{
    unsigned long pixel = XGetPixel(image, x, y);
    return Rgb8{channel(pixel, image->red_mask), channel(pixel, image->green_mask), channel(pixel, image->blue_mask)};
}

void typeKeys(Display *display, Window window, const std::vector<KeySym> &modifiers, const std::vector<KeySym> &keys)
{
    // Fake keys go to whichever window has the focus, so the focus is set first. The last argument
    // of XTestFakeKeyEvent is a delay; CurrentTime is 0, so the keys follow at once.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    for (KeySym modifier : modifiers)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, CurrentTime);
    for (KeySym key : keys) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
    }
    for (KeySym modifier : modifiers)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), False, CurrentTime);
    // Waits until the server has handled the keys; the program that gets them may still be working
    // on them.
    XSync(display, False);
}

// The window's pixels, read from this connection, against a golden picture
// shown in the BGI palette's exact colours.
::testing::AssertionResult showsPicture(Display *display, Window window, const PalettePicture &expected)
{
    XSync(display, False);
    XImage *image = XGetImage(display, window, 0, 0, unsigned(expected.width), unsigned(expected.height), AllPlanes,
                              ZPixmap);
    if (!image)
        return ::testing::AssertionFailure() << "no image of the window";
    int differences = 0;
    std::ostringstream first;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            // The colour number indexes bgiPalette, so it must be below 16.
            int color = expected.indices[std::size_t(y) * std::size_t(expected.width) + std::size_t(x)];
            Rgb8 want = bgiPalette[color], got = screenColor(image, x, y);
            if (want.red == got.red && want.green == got.green && want.blue == got.blue)
                continue;
            if (differences++ == 0)
                first << "(" << x << ", " << y << ") shows " << got.red << "," << got.green << "," << got.blue
                      << " for colour " << color;
        }
    XDestroyImage(image);
    if (differences)
        return ::testing::AssertionFailure() << differences << " pixels differ; first " << first.str();
    return ::testing::AssertionSuccess();
}

// Retries the comparison while the window may still be painting.
::testing::AssertionResult eventuallyShowsPicture(Display *display, Window window, const PalettePicture &expected)
{
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    // The sleeps add up to about five seconds, 100 times 50 ms, and the last failure is what the
    // caller gets.
    for (int attempt = 0; attempt < 100 && !result; ++attempt) {
        result = showsPicture(display, window, expected);
        if (!result)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return result;
}

bool windowAppears(const std::string &displayName, const std::string &title, int timeoutMs)
{
    Display *watcher = XOpenDisplay(displayName.c_str());
    if (!watcher)
        return false;
    bool found = findWindow(watcher, title, timeoutMs) != 0;
    XCloseDisplay(watcher);
    return found;
}
