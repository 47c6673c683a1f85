// The thread that shows a surface in an X11 window, over a display
// connection of its own: it takes what the display says (exposures, keys,
// the close button) and sends what drawing calls hand it. No one waits on
// the display longer than a bound, so a display that stops answering
// cannot hang the program.
#ifndef GRAPHICS_WINDOW_THREAD_H
#define GRAPHICS_WINDOW_THREAD_H

#include "picture/surface.h"
#include "display/window_link.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// The name a window's thread goes by (in a debugger, top, /proc).
const char windowThreadName[] = "bgi window";

class WindowThread {
public:
    // Starts the thread, which connects to the display and shows the window.
    // Without a display (none set, or no X library to reach it) no thread is
    // started: the window is off screen from the start, as one whose
    // display was lost; so too, unstarted, when no thread could be had.
    // What a key and the close button do is the caller's, in actions;
    // with closeAsksToEnd set, the close button asks the program to end.
    // The display is waited for at most bound at each step.
    static std::unique_ptr<WindowThread> start(std::shared_ptr<Surface> surface, int left, int top,
                                               bool closeAsksToEnd, WindowActions actions,
                                               std::chrono::milliseconds bound);

    // Whether a display is named for windows to be shown on (whether or not
    // it can be reached).
    static bool displayNamed();

    // Whether it is off screen for want of a thread (not of a display).
    bool unstarted() const;

    // Whether its thread shows it: the display is yet to answer, or has.
    bool serving() const { return state == State::serving; }

    // Waits until the thread has connected to the display, or the bound has
    // passed: until then standard error is the X library's (its refusal is
    // quoted in the window's notice).
    void waitUntilConnected();

    // Waits until the window is on the screen (mapped and exposed) or cannot
    // be, at most a bound.
    void waitUntilShown();

    // Whether the window is on the screen now.
    bool onScreen();

    // Drawing calls have left changes on the surface where there were
    // none, the latest the drawing'th: the thread sends them at once.
    void changesArrived(unsigned long drawing);

    // Waits until the window is shown and all that was drawn is on the
    // display, at most a bound each; whether the window is on screen.
    bool waitUntilSent();

    // Closes the window and ends the thread, whose display is shut down
    // when it does not answer within a bound. Returns why the window is not
    // on screen (never shown, or lost on the way), or "" when it was shown
    // to the end.
    std::string closeWindow();

    ~WindowThread();  // closes, when closeWindow() was not called

    WindowThread(const WindowThread &) = delete;
    WindowThread &operator=(const WindowThread &) = delete;

private:
    enum class State {
        offScreen,  // nothing to show it on: no link, no thread
        unstarted,  // no thread could be had to show it
        serving,    // its thread shows it over the link
        closed,     // closeWindow has ended (or left) the thread
    };

    WindowThread() = default;

    std::atomic<State> state{State::offScreen};  // a drawing call may look while another thread closes
    std::shared_ptr<WindowLink> link;  // while serving, and after
    std::thread thread;
    std::string whyNotShown;
};

#endif
