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

    std::mutex lock;    // guards frame, hidden, the pages, changes, drawings, record and ownedByProgram
    Framebuffer frame;  // the page the window shows
    // The page drawing goes to and the one shown, BGI's 0 and 1: the page
    // not shown is hidden, made (black) when first drawn on or shown.
    int activePage = 0, visualPage = 0;
    Framebuffer hidden{0, 0};
    Framebuffer &hiddenPage()
    {
        if (hidden.width == 0)
            hidden = Framebuffer(frame.width, frame.height);
        return hidden;
    }
    Framebuffer &drawnOn() { return activePage == visualPage ? frame : hiddenPage(); }

    // Keeps an area drawn on the page shown for the window's thread;
    // whether the thread is to be woken: changes wait where none did, so
    // that a run of drawing calls while it sends costs no wake-up each.
    bool changed(const Rect &drawn)
    {
        ++drawings;
        const bool wake = changes.empty();
        if (changes.size() < mostChanges)
            changes.push_back(drawn);
        else
            changes.back().add(drawn);
        return wake;
    }

    // Shows page (0 or 1): the page hidden till now becomes the one shown,
    // all of it a change; false when it is shown already.
    bool show(int page)
    {
        if ((page & 1) == visualPage)
            return false;
        std::swap(frame, hiddenPage());
        visualPage = page & 1;
        changes.clear();
        return true;
    }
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
