// A window's picture as the drawing thread and the window's thread share it.
#ifndef GRAPHICS_SURFACE_H
#define GRAPHICS_SURFACE_H

#include "framebuffer.h"

#include <mutex>
#include <string>

struct Surface {
    Surface(int width, int height, std::string title, std::string pictureFile)
        : frame(width, height), title(std::move(title)), pictureFile(std::move(pictureFile))
    {
    }

    std::mutex lock;    // guards frame and changed
    Framebuffer frame;
    Rect changed;       // drawn but not yet shown on screen
    const std::string title;  // names the window and the pictures saved of it
    const std::string pictureFile;  // where its picture goes when it closes; "" for nowhere
};

#endif
