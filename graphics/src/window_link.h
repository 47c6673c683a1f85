// What the caller's side of a window and the window's thread share, and
// the only code that takes its lock. The window's thread holds a reference
// of its own, so a thread that is left to itself never touches freed memory.
#ifndef GRAPHICS_WINDOW_LINK_H
#define GRAPHICS_WINDOW_LINK_H

#include "surface.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

// How long anyone waits for a display: connecting, the first map, a drawing
// call's way to the connection, closing.
const auto displayBound = std::chrono::seconds(2);

// How long a side of a hand-over looks for the other's answer before it
// sleeps: a drawing call is on the connection within a few microseconds
// when both threads run, far sooner than a sleeping thread is woken.
const auto handOverSpin = std::chrono::microseconds(50);

// A key pressed in the window (a modifier alone is none).
struct PressedKey {
    int character;         // the byte it types, or -1 when it types none (an arrow, a function key)
    unsigned long symbol;  // its code on the display: a Latin-1 key's is its character
    bool control;          // Ctrl was held
};

// What the window does with what a person does in it.
struct WindowActions {
    void (*keyPressed)(Surface &, const PressedKey &);
    void (*closeRequested)(bool asksToEnd);  // the close button
};

class WindowLink {
public:
    WindowLink(std::shared_ptr<Surface> surface, int wakeFd, bool closeAsksToEnd, WindowActions actions);
    ~WindowLink();
    WindowLink(const WindowLink &) = delete;
    WindowLink &operator=(const WindowLink &) = delete;

    const std::shared_ptr<Surface> surface;
    const int wakeFd;  // readable while the window's thread has something to do

    // The caller's side, each waiting at most displayBound.
    // Waits until the window is on screen or known not to be.
    void waitUntilSettled();
    // Hands a change over and waits until it is on the display connection;
    // once a hand-over has not been taken in time, no later one is waited for.
    void handOver();
    // Tells the thread to close the window and waits for it to end: true
    // when it did.
    bool stop();
    // Why the window is not (or no longer) on screen, or "" when it was
    // shown to the end.
    std::string whyNotShown();
    // Whether the window is on screen now.
    bool onScreen();

    // The window's thread's side.
    // The window is on screen, or (with a reason) it is not, or no longer.
    void settle(const char *reason = "");
    bool isStopping();
    // The last change handed over, and that it and all before it are on the connection.
    unsigned long long handedOver();
    void written(unsigned long long change);
    // Looks for a change after the given one for a moment, before the
    // thread sleeps until it is woken: whether one came.
    bool changeComesSoon(unsigned long long taken);
    // The thread will never end (it sleeps for good), for the reason given.
    void abandon(const char *reason);
    // The thread has ended.
    void finish();
    void takeWakeUps();

    // What a person does in the window.
    void keyPressed(const PressedKey &key) { actions.keyPressed(*surface, key); }
    void closeRequested() { actions.closeRequested(closeAsksToEnd); }

private:
    const bool closeAsksToEnd;
    const WindowActions actions;

    std::mutex lock;                       // guards what follows; never held with another lock
    std::condition_variable stateChanged;  // something below changed
    bool stopping = false;                 // the window is to close
    bool settled = false;                  // the window is on screen, or known not to be
    char whyNot[256] = {};                 // why it is not (or no longer) on screen; kept
                                           // without allocating, as it may say memory ran out
    // Changes handed to the window's thread, and of them all up to this one
    // on the connection: written under the lock, and looked at without it
    // while a side waits for a moment.
    std::atomic<unsigned long long> requested{0};
    std::atomic<unsigned long long> writtenUpTo{0};
    bool stalled = false;                  // the last hand-over was not taken within the bound
    bool finished = false;                 // the window's thread has ended
    bool abandoned = false;                // the window's thread will never end

    void wake();
    void keepReason(const char *reason);  // the first reason stays; under the lock
};

#endif
