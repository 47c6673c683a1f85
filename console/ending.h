// How a run ends by a signal, owned here alone: which signals end it and
// what is put back when one does (the terminal's modes), and the signals
// held back while a file is written. A request to end from the chart
// window's close button is a descriptor (descriptor_wait.h), not a signal.
#ifndef CONSOLE_ENDING_H
#define CONSOLE_ENDING_H

#include "signal_hold.h"

#include <csignal>
#include <initializer_list>
#include <memory>

// Called first thing on the main thread: a file size limit then fails a
// write with EFBIG instead of ending the process.
void prepareRunEnding();

// The signals whose default action ends the process, SIGXFSZ aside.
const sigset_t &endingSignals();

enum class SignalsHeld { all, brokenPipe };

// While it lives, the calling thread holds every ending signal back (all),
// so that none can leave a half-written or temporary file behind; one that
// came meanwhile ends the run afterwards. A broken pipe (held alone with
// brokenPipe) fails the write with EPIPE instead, and its SIGPIPE is dropped.
class EndingSignalsHeld {
public:
    explicit EndingSignalsHeld(SignalsHeld which = SignalsHeld::all);

private:
    SignalHold hold;
};

class SignalHandlers;

// While it lives, every signal that would end the process first puts back
// the terminal's modes (a signal the process was started to ignore stays
// ignored). With whenContinued, Ctrl+Z gives the shell the modes while the
// process is stopped, takes single keys again once it continues, and then
// calls whenContinued (from the signal handler: it may call only what a
// handler may, write(2) and the like); without it Ctrl+Z is left
// to whoever handles it. With modesChangedByOthers (a line editor at work),
// the modes are saved now and counted as changed until it ends.
class TerminalKept {
public:
    explicit TerminalKept(void (*whenContinued)() = nullptr, bool modesChangedByOthers = false);
    ~TerminalKept();
    TerminalKept(const TerminalKept &) = delete;
    TerminalKept &operator=(const TerminalKept &) = delete;

private:
    std::unique_ptr<SignalHandlers> handlers;
    bool changedByOthers;
};

// While it lives, Ctrl+C (SIGINT) does not end the run on the calling
// thread (the main one; the window's thread holds every signal): it makes
// descriptor() readable instead, as a descriptor given to alsoOn (a window's
// keys) does when it turns readable, so that a wait on it ends. A Ctrl+C
// that came is taken when it ends.
class LiveStops {
public:
    LiveStops();
    ~LiveStops();
    int descriptor() const { return watch; }
    void alsoOn(int fd);
    // Whether a Ctrl+C came (and took it).
    bool interrupted();
    LiveStops(const LiveStops &) = delete;
    LiveStops &operator=(const LiveStops &) = delete;

private:
    sigset_t interrupt, previous;  // SIGINT alone, and the mask it was added to
    int interrupts = -1, watch = -1;
    int also = -1;
    bool came = false;
};

// Makes the handlers that others (a line editor) set for the given signals
// restart the calls they interrupt, so that a resize does not fail a write.
void restartWhatHandlersInterrupt(std::initializer_list<int> signals);

#endif
