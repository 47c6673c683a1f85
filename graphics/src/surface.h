// A window's picture as the drawing thread and the window's thread share it.
#ifndef GRAPHICS_SURFACE_H
#define GRAPHICS_SURFACE_H

#include "framebuffer.h"

#include <mutex>

struct Surface {
    Surface(int width, int height) : frame(width, height) {}

    std::mutex lock;    // guards frame and changed
    Framebuffer frame;
    Rect changed;       // drawn but not yet shown on screen
};

#endif
