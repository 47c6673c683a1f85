// What the caller's side of a window and the window's thread share, and
// the only code that takes its lock: the drawing side hands its changes
// over here, and the window's thread alone sends them. The window's
// thread alone connects to the display and disconnects; another thread
// that must end a display that does not answer shuts its socket down,
// here, under the lock, which the window's thread then notices wherever
// it waits. Stopping a window always ends its thread.
#ifndef GRAPHICS_WINDOW_LINK_H
#define GRAPHICS_WINDOW_LINK_H

#include "display/connection_talk.h"
#include "picture/surface.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

// How long anyone waits for a display unless told otherwise: connecting,
// the first map, a drawing call's way to the display, closing.
const auto usualDisplayBound = std::chrono::milliseconds(2000);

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
    // A display is waited for at most bound at each step.
    WindowLink(std::shared_ptr<Surface> surface, int wakeFd, bool closeAsksToEnd, WindowActions actions,
               std::chrono::milliseconds bound = usualDisplayBound);
    ~WindowLink();
    WindowLink(const WindowLink &) = delete;
    WindowLink &operator=(const WindowLink &) = delete;

    const std::shared_ptr<Surface> surface;
    const int wakeFd;  // readable while the window's thread has something to do

    // The caller's side, each waiting at most the bound.
    // Takes what the X library writes to standard error from now until the
    // thread has connected (connection_talk.h); before the thread starts,
    // so that no other thread of the program writes there meanwhile.
    void takeConnectionTalk();
    // Waits until the thread has tried to connect, or the bound has passed,
    // and gives standard error back: the thread that took it alone does.
    // The bound runs from the link's making, as does waitUntilSettled's.
    void waitUntilConnected();
    // Gives standard error back now, if it is still taken.
    void giveConnectionTalkBack();
    // Waits until the window is on screen or known not to be; a display
    // that has not shown it by then is given up.
    void waitUntilSettled();
    // Drawing calls have left changes for the thread where there were none,
    // the latest the drawing'th (surface.h): the thread is woken to send
    // them. The bound for the display to take them runs from here when it
    // had taken all before.
    void changesArrived(unsigned long drawing);
    // Waits until the window is on screen and all drawn until now is on the
    // display connection, or the display is given up for not showing it or
    // not taking it within the bound: whether the window is still on screen.
    bool waitUntilSent();
    // Tells the thread to close the window and waits until it has ended,
    // shutting down the socket of a display that does not answer within the
    // bound.
    void stop();
    // Why the window is not (or no longer) on screen, or "" when it was
    // shown to the end.
    std::string whyNotShown();
    // Whether the window is on screen now; a display that has taken none
    // of the drawing within the bound is given up.
    bool onScreen();

    // The window's thread's side.
    // The connection is made, or failed: once the caller's side has given
    // standard error back, what the X library wrote there meanwhile.
    std::string connectionTalk();
    // The window is on screen, or (with a reason) it is not, or no longer.
    void settle(const char *reason = "");
    bool isStopping();
    // The display's socket is made: from now until disconnected(), a side
    // that gives the display up shuts it down. False, with nothing kept,
    // when the window is to close already.
    bool connectingOn(int socket);
    void disconnected();
    // What was drawn until the drawing'th call is on the connection.
    void sentUpTo(unsigned long drawing);
    // The thread has ended; it no longer uses the connection.
    void finish();
    void takeWakeUps();

    // What a person does in the window.
    void keyPressed(const PressedKey &key) { actions.keyPressed(*surface, key); }
    void closeRequested() { actions.closeRequested(closeAsksToEnd); }

private:
    const bool closeAsksToEnd;
    const WindowActions actions;
    // The bound for connecting and showing the window runs from here.
    const std::chrono::steady_clock::time_point created;
    const std::chrono::milliseconds displayBound;

    std::mutex lock;                       // guards what follows; never held with another lock,
                                           // nor while a display is written to
    std::condition_variable stateChanged;  // something below changed
    bool stopping = false;                 // the window is to close
    bool settled = false;                  // the window is on screen, or known not to be
    char whyNot[256] = {};                 // why it is not (or no longer) on screen; kept
                                           // without allocating, as it may say memory ran out
    int socket = -1;                       // the display's, while the thread has it open
    bool finished = false;                 // the window's thread has ended
    unsigned long sent = 0;                // the drawings on the connection, counted
    std::chrono::steady_clock::time_point waitingSince;  // since when the display has had
                                                         // drawing to take, or last took some
    std::unique_ptr<ConnectionTalkTaken> talk;  // standard error, while the thread connects
    bool connectTried = false;             // the thread has tried to connect
    std::string said;                      // what the X library wrote there

    void wake();
    void giveUp(std::unique_lock<std::mutex> &guard);  // under the lock, which it lets go
    bool behind(unsigned long drawn);     // under the lock
    void shutDownSocket();                // under the lock
    void keepReason(const char *reason);  // the first reason stays; under the lock
};

#endif
