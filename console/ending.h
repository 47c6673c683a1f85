// How a run ends, owned here alone: which signals end it and what is put
// back when one does (the terminal's modes, standard output's blocking), the
// signals held back while a file is written, and a request from another
// thread (the chart window's close button) that the main thread acts on.
// Only the main thread ends a run.
#ifndef CONSOLE_ENDING_H
#define CONSOLE_ENDING_H

#include "signal_hold.h"

#include <csignal>
#include <initializer_list>
#include <memory>

// Called first thing on the main thread: a file size limit then fails a
// write with EFBIG instead of ending the process (unless SIGXFSZ was already
// ignored), and the main thread takes the requests of askToEnd.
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

// From any thread: asks the main thread to end the run as soon as it can.
// A write to standard output that waits for a reader, now or later, then
// fails (EAGAIN) instead of waiting for ever.
void askToEnd();

// Whether askToEnd was called.
bool endAsked();

// Around each write of standard output on the main thread: the write that
// waits for a reader is the one askToEnd stops.
class StandardOutputWrite {
public:
    StandardOutputWrite();
    ~StandardOutputWrite();
    StandardOutputWrite(const StandardOutputWrite &) = delete;
    StandardOutputWrite &operator=(const StandardOutputWrite &) = delete;
};

// Puts back what was changed for the end of the run (standard output's
// blocking), before the process ends; safe in a signal handler.
void putBackForEnd();

class SignalHandlers;

// While it lives, every signal that would end the process first puts back
// the terminal's modes (a signal the process was started to ignore stays
// ignored). With whenContinued, Ctrl+Z gives the shell the modes while the
// process is stopped, takes single keys again once it continues, and then
// calls whenContinued (from the signal handler); without it Ctrl+Z is left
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

// Makes the handlers that others (a line editor) set for the given signals
// restart the calls they interrupt, so that a resize does not fail a write.
void restartWhatHandlersInterrupt(std::initializer_list<int> signals);

#endif
