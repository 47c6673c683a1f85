#include "terminal.h"

#include <atomic>
#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace {

// What a signal handler needs to put the terminal back. The flag is a
// lock-free atomic, safe in a signal handler, and orders the saved modes
// before any thread that sees it set.
struct TerminalModes {
    termios saved;  // as they were found
    termios raw;    // single unechoed keys, no flow control
    int fd = 0;     // the terminal's descriptor
    std::atomic<bool> changed{false};
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is used in a signal handler");
};

TerminalModes &terminal()
{
    static TerminalModes modes;
    return modes;
}

}  // namespace

bool saveTerminalModes(int fd)
{
    TerminalModes &modes = terminal();
    modes.fd = fd;
    return isatty(fd) && tcgetattr(fd, &modes.saved) == 0;
}

void takeSingleKeys()
{
    TerminalModes &modes = terminal();
    modes.raw = modes.saved;
    modes.raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    modes.raw.c_iflag &= tcflag_t(~IXON);  // Ctrl+S and Ctrl+Q are keys like any other
    modes.raw.c_cc[VMIN] = 1;
    modes.raw.c_cc[VTIME] = 0;
    modes.changed = true;
    tcsetattr(modes.fd, TCSANOW, &modes.raw);
}

// From the background of its own controlling terminal the call would stop
// the process (SIGTTOU) that a signal is ending, and the modes are then the
// foreground job's. A terminal that is not the controlling one has no
// foreground (tcgetpgrp fails): its modes are always put back.
void restoreTerminal()
{
    TerminalModes &modes = terminal();
    if (!modes.changed.exchange(false))
        return;
    int savedErrno = errno;  // as a signal handler must
    pid_t foreground = tcgetpgrp(modes.fd);
    if (foreground == -1 || foreground == getpgrp())
        tcsetattr(modes.fd, TCSANOW, &modes.saved);
    errno = savedErrno;
}

bool terminalModesChanged()
{
    return terminal().changed;
}

void countModesChanged(bool changed)
{
    terminal().changed = changed;
}
