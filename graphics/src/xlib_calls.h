// Xlib, opened when a window is first to be shown on a display: a run
// without one never loads it, nor the libraries it needs.
#ifndef GRAPHICS_XLIB_CALLS_H
#define GRAPHICS_XLIB_CALLS_H

#include "escape.h"
#include "shared_library.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>

// Every Xlib function the window backend calls.
#define GRAPHICS_XLIB_FUNCTIONS(FUNCTION)                                                                      \
    FUNCTION(XAllocColor) FUNCTION(XAllocSizeHints) FUNCTION(XChangeProperty) FUNCTION(XCloseDisplay)          \
    FUNCTION(XCreateGC) FUNCTION(XCreateSimpleWindow) FUNCTION(XDestroyWindow) FUNCTION(XDisplayName)          \
    FUNCTION(XEventsQueued) FUNCTION(XFillRectangle) FUNCTION(XFillRectangles) FUNCTION(XFlush) FUNCTION(XFree) \
    FUNCTION(XFreeGC) FUNCTION(XGetErrorText) FUNCTION(XInitImage) FUNCTION(XInitThreads)                      \
    FUNCTION(XInternAtoms) FUNCTION(XLookupString) FUNCTION(XMapWindow) FUNCTION(XNextEvent)                   \
    FUNCTION(XOpenDisplay) FUNCTION(XPending) FUNCTION(XPutImage) FUNCTION(XSelectInput)                       \
    FUNCTION(XSetBackground) FUNCTION(XSetErrorHandler) FUNCTION(XSetForeground)                               \
    FUNCTION(XSetIOErrorExitHandler) FUNCTION(XSetIOErrorHandler) FUNCTION(XSetWMNormalHints)                  \
    FUNCTION(XStoreName) FUNCTION(XkbIgnoreExtension)

struct XlibCalls {
    GRAPHICS_XLIB_FUNCTIONS(RUNTIME_SYMBOL_POINTER)
    bool findAll(SharedLibrary &library) { return true GRAPHICS_XLIB_FUNCTIONS(RUNTIME_SYMBOL_FOUND); }
};

// Loads Xlib, once for the process; null, with why in whyNot, when it or
// one of its functions cannot be had.
inline const XlibCalls *loadXlib(std::string &whyNot)
{
    std::string failure;
    const XlibCalls *calls = loadedOnce<XlibCalls>("libX11.so.6", failure);
    if (!calls)
        whyNot = "the X library cannot be loaded (" + escaped(failure.c_str()) + ")";
    return calls;
}

#endif
