// A window's picture as the drawing thread and the window's thread share it.
#ifndef GRAPHICS_SURFACE_H
#define GRAPHICS_SURFACE_H

#include "picture/drawing_record.h"
#include "picture/framebuffer.h"

#include <mutex>
#include <string>
#include <vector>

struct Surface {
    Surface(int width, int height, std::string title) : frame(width, height), title(std::move(title))
    {
        changes.reserve(mostChanges);
    }

    std::mutex lock;    // guards frame, changes, drawings, record and ownedByProgram
    Framebuffer frame;
    // The areas drawn but not yet shown on screen, each drawing call's apart
    // (they are sent apart, each in the few colours it drew), at most
    // mostChanges, the last one taking in any more.
    static const std::size_t mostChanges = 64;
    std::vector<Rect> changes;
    unsigned long drawings = 0;  // the drawing calls that changed the picture, counted
    DrawingRecord record;  // every drawing call's shape, for a vector picture
    const std::string title;  // names the window and the pictures saved of it
    bool ownedByProgram = false;  // by the program: none is saved when it closes
};

#endif
