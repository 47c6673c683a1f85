// One X11 window and its display connection, owned and used only by the
// window's thread: every Xlib call of a window is made here.
#ifndef GRAPHICS_X11_WINDOW_H
#define GRAPHICS_X11_WINDOW_H

#include "palette.h"
#include "screen_update.h"
#include "window_link.h"

#include <X11/Xlib.h>

#include <string>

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
    bool create(int left, int top, std::string &whyNot);
    void setProperties(int left, int top, int width, int height);
    void choosePixels(Visual *visual, Colormap colormap);
    void serve();
    void handle(const XEvent &event);
    void windowDestroyed();
    void keyPressed(XKeyEvent key);
    void present();
    void send(const ScreenPiece &piece);
    GC gcFor(int color);
    void destroy();
};

#endif
