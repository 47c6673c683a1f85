// A window shown on an X11 display through libxcb: initialiseX11 on the
// thread that opens the first window, the rest on each window's own thread,
// the one user of its connection (x11_connection.h).
#ifndef GRAPHICS_X11_WINDOW_H
#define GRAPHICS_X11_WINDOW_H

#include <string>

class WindowLink;

// Loads libxcb, once; before the first window's thread starts. "", or why
// not: no display is set, or the library cannot be loaded.
std::string initialiseX11();

// Connects to the display, shows the link's surface in a window at (left,
// top) and serves it until it is to close or its display is lost.
void serveX11Window(WindowLink &link, int left, int top);

#endif
