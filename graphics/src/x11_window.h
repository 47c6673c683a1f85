// An X11 window that shows a surface. The window lives on a thread of its
// own, which makes every Xlib call for it over its own display connection.
#ifndef GRAPHICS_X11_WINDOW_H
#define GRAPHICS_X11_WINDOW_H

#include "surface.h"

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

class X11Window {
public:
    // Starts the window's thread, which connects to the display and shows
    // the window while the caller goes on drawing. Returns null, with the
    // reason in whyNot, when the thread cannot be started. With
    // closeEndsProcess set, the close button flushes standard output and
    // ends the process with status 0 through std::quick_exit. Ctrl+S in the
    // window saves its picture as a PNG file named after the title.
    static std::unique_ptr<X11Window> open(Surface &surface, const std::string &title, int left, int top,
                                           bool closeEndsProcess, std::string &whyNot);

    // Tells the window's thread that the surface has changed.
    void wake();

    // Why the window could not be shown (say, there is no display), or ""
    // when it was; waits until the window's thread knows.
    std::string whyNotShown();

    // Closes the window and waits for its thread to end.
    ~X11Window();

    X11Window(const X11Window &) = delete;
    X11Window &operator=(const X11Window &) = delete;

private:
    X11Window(Surface &surface, int wakeFd);

    Surface &surface;
    int wakeFd;
    std::atomic<bool> stopping{false};
    std::thread thread;
    std::shared_future<std::string> shown;
};

#endif
