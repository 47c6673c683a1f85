// The thread that shows a surface in an X11 window. The thread makes every
// Xlib call for its window over a display connection of its own.
#ifndef GRAPHICS_WINDOW_THREAD_H
#define GRAPHICS_WINDOW_THREAD_H

#include "surface.h"

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

class WindowThread {
public:
    // Starts the thread, which connects to the display and shows the window
    // while the caller goes on drawing. Returns null, with the reason in
    // whyNot, when the thread cannot be started. With closeEndsProcess set,
    // the close button flushes standard output and ends the process with
    // status 0 through std::quick_exit. Ctrl+S in the window keeps its
    // picture as a PNG file.
    static std::unique_ptr<WindowThread> start(Surface &surface, int left, int top, bool closeEndsProcess,
                                               std::string &whyNot);

    // Tells the thread that the surface has changed.
    void wake();

    // Why the window could not be shown (say, there is no display), or ""
    // when it was; waits until the thread knows.
    std::string whyNotShown();

    // Closes the window and waits for the thread to end.
    ~WindowThread();

    WindowThread(const WindowThread &) = delete;
    WindowThread &operator=(const WindowThread &) = delete;

private:
    WindowThread(Surface &surface, int wakeFd);

    Surface &surface;
    int wakeFd;
    std::atomic<bool> stopping{false};
    std::thread thread;
    std::shared_future<std::string> shown;
};

#endif
