// The terminal keys are read from (standard input, or the controlling
// terminal): its modes, taken for single keys and always put back, and the
// signals that would end or stop the process while they are changed.
#ifndef CONSOLE_TERMINAL_H
#define CONSOLE_TERMINAL_H

#include <memory>

// Keeps the modes of the terminal on fd as they are now, to be put back;
// false when fd is no terminal.
bool saveTerminalModes(int fd = 0);

// Single keys, unechoed and without Enter; Ctrl+S and Ctrl+Q are keys too.
void takeSingleKeys();

// Puts the kept modes back when they were changed, unless the process is
// in the background of its controlling terminal (whose modes are then the
// foreground job's). Safe in a signal handler and from another thread
// (std::quick_exit).
void restoreTerminal();

class SignalHandlers;

// While it lives, every signal that would end the process first puts the
// terminal's modes back (a signal the process was started to ignore stays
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

#endif
