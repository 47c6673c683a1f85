// A window shown on an X11 display: every Xlib call of the library is made
// behind this header; initialiseX11 on the thread that opens the first
// window, the rest on each window's own thread.
#ifndef GRAPHICS_X11_WINDOW_H
#define GRAPHICS_X11_WINDOW_H

#include <string>

class WindowLink;

// Loads Xlib, makes it safe for threads and sets its process-wide handlers,
// once; before the first window's thread starts. "", or why not: no display
// is set, or Xlib cannot be loaded.
std::string initialiseX11();

// Connects to the display, shows the link's surface in a window at (left,
// top) and serves it until it is to close or its display is lost.
void serveX11Window(WindowLink &link, int left, int top);

#endif
