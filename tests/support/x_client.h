// What a test needs to see and poke a window on an X server.
#ifndef TESTS_X_CLIENT_H
#define TESTS_X_CLIENT_H

#include "golden.h"

#include <X11/Xlib.h>
#include <string>
#include <vector>

// The top-level window with this title, waiting up to timeoutMs for it; 0
// when there is none.
Window findWindow(Display *display, const std::string &title, int timeoutMs);

// Whether a top-level window with this title shows on the named display
// within timeoutMs, looked for through a connection of its own.
bool windowAppears(const std::string &displayName, const std::string &title, int timeoutMs);

// The window's _NET_WM_NAME.
std::string utf8Title(Display *display, Window window);

// Sends what a window manager sends when the window's close button is used.
void pressCloseButton(Display *display, Window window);

// Sends a key press, as the X server would for a key typed in the window.
void pressKey(Display *display, Window window, KeySym key, unsigned modifiers);

// Types keys on the server's own keyboard (XTEST), with the window focused:
// the modifiers held, then each key pressed and released.
void typeKeys(Display *display, Window window, const std::vector<KeySym> &modifiers, const std::vector<KeySym> &keys);

// The red, green and blue of a pixel of an image got from a TrueColor window.
Rgb8 screenColor(XImage *image, int x, int y);

// Whether the window's pixels, read through this connection, show the
// picture in the BGI palette's exact colours.
::testing::AssertionResult showsPicture(Display *display, Window window, const PalettePicture &expected);

// The same, retried for a while, as the window may still be painting.
::testing::AssertionResult eventuallyShowsPicture(Display *display, Window window, const PalettePicture &expected);

#endif
