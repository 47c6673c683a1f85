// A window shown on an X11 display through libxcb, served by the window's
// own thread, the one user of its connection (x11_connection.h).
#ifndef GRAPHICS_X11_WINDOW_H
#define GRAPHICS_X11_WINDOW_H

#include <string>

class WindowLink;

// "" when a display is set to show windows on, or why not.
std::string missingDisplay();

// Connects to the display, shows the link's surface in a window at (left,
// top) and serves it until it is to close or its display is lost.
void serveX11Window(WindowLink &link, int left, int top);

#endif
