// What the caller's side of a window and the window's thread share. The
// window's thread holds a reference of its own, so a thread that is left to
// itself never touches freed memory.
#ifndef GRAPHICS_WINDOW_LINK_H
#define GRAPHICS_WINDOW_LINK_H

#include "surface.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

// How long anyone waits for a display: connecting, the first map, a drawing
// call's way to the connection, closing.
const auto displayBound = std::chrono::seconds(2);

struct WindowLink {
    WindowLink(std::shared_ptr<Surface> surface, int wakeFd, bool closeEndsProcess);
    ~WindowLink();

    const std::shared_ptr<Surface> surface;
    const int wakeFd;  // wakes the window's thread
    const bool closeEndsProcess;

    std::mutex lock;                  // guards what follows; never held with another lock
    std::condition_variable stateChanged;  // something below changed
    bool stopping = false;            // the window is to close
    bool settled = false;             // the window is on screen, or known not to be
    std::string whyNot;               // why it is not (or no longer) on screen
    unsigned long long requested = 0; // changes handed to the window's thread
    unsigned long long written = 0;   // ... of which all up to this one are on the connection
    bool stalled = false;             // the last hand-over was not taken within the bound
    bool finished = false;            // the window's thread has ended
    bool abandoned = false;           // the window's thread will never end

    void wake();

    // The window is on screen, or (with a reason) it is not, or no longer.
    void settle(const std::string &reason = "");

    // Whether the window is to close.
    bool isStopping();

    // What the window does with what a person does in it: a key goes to
    // the keys getch takes; Ctrl+S keeps the picture as a file; the close
    // button ends the process, when the window was opened so.
    void keyTyped(int key);
    void saveRequested();
    void closeRequested();
};

#endif
