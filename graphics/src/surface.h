// A window's picture as the drawing thread and the window's thread share it.
#ifndef GRAPHICS_SURFACE_H
#define GRAPHICS_SURFACE_H

#include "drawing_record.h"
#include "framebuffer.h"

#include <atomic>
#include <mutex>
#include <string>

struct Surface {
    Surface(int width, int height, std::string title) : frame(width, height), title(std::move(title)) {}

    std::mutex lock;    // guards frame, changed and record
    Framebuffer frame;
    Rect changed;       // drawn but not yet shown on screen
    DrawingRecord record;  // every drawing call's shape, for a vector picture
    const std::string title;  // names the window and the pictures saved of it
    std::atomic<bool> ownedByProgram{false};  // by the program: none is saved when it closes
};

#endif
