#include "terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// What a signal handler or a quick_exit on another thread needs to put the
// terminal back. The flag is a lock-free atomic, safe in a signal handler,
// and orders the saved modes before any thread that sees it set.
struct TerminalModes {
    termios saved;  // as they were found
    termios raw;    // single unechoed keys, no flow control
    int fd = 0;     // the terminal's descriptor
    std::atomic<bool> changed{false};
    void (*whenContinued)() = nullptr;
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is used in a signal handler");
};

TerminalModes &terminal()
{
    static TerminalModes modes;
    return modes;
}

// Puts the terminal back, then lets the signal end the process as it would have.
void restoreAndRaise(int signal)
{
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Ctrl+Z: the terminal is put back for the shell while the program is
// stopped, and taken again once it continues.
void stopAndContinue(int)
{
    int savedErrno = errno;
    TerminalModes &modes = terminal();
    bool wasChanged = modes.changed.load();
    restoreTerminal();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(SIGTSTP);  // stops here until continued

    struct sigaction again = {};
    again.sa_handler = stopAndContinue;
    sigemptyset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
    if (wasChanged) {
        takeSingleKeys();
        if (modes.whenContinued)
            modes.whenContinued();
    }
    errno = savedErrno;
}

// Every catchable signal whose default action ends the process, with or
// without a core: SIGPIPE too, since the prompt is written while the
// terminal is raw, and SIGABRT, which an uncaught exception raises. SIGXFSZ
// is not among them: the program ignores it, so that a file size limit
// fails a write instead.
std::vector<int> endingSignals()
{
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,   SIGUSR1, SIGUSR2,
                                SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT, SIGSYS,
                                SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    return signals;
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

// The handlers of the ending signals and, when asked, of Ctrl+Z; the ones
// found before are put back when it ends.
class SignalHandlers {
public:
    explicit SignalHandlers(bool stopping) : signals(endingSignals()), previous(signals.size() + 1)
    {
        for (std::size_t i = 0; i < signals.size(); ++i)
            install(signals[i], restoreAndRaise, previous[i]);
        if (stopping)
            install(SIGTSTP, stopAndContinue, previous.back());
        else
            sigaction(SIGTSTP, nullptr, &previous.back());
    }

    ~SignalHandlers()
    {
        for (std::size_t i = 0; i < signals.size(); ++i)
            sigaction(signals[i], &previous[i], nullptr);
        sigaction(SIGTSTP, &previous.back(), nullptr);
    }

private:
    std::vector<int> signals;
    std::vector<struct sigaction> previous;

    static void install(int signal, void (*handler)(int), struct sigaction &before)
    {
        sigaction(signal, nullptr, &before);
        if (before.sa_handler == SIG_IGN)
            return;
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
};

TerminalKept::TerminalKept(void (*whenContinued)(), bool modesChangedByOthers) : changedByOthers(modesChangedByOthers)
{
    TerminalModes &modes = terminal();
    modes.whenContinued = whenContinued;
    if (changedByOthers && saveTerminalModes())
        modes.changed = true;
    handlers = std::make_unique<SignalHandlers>(whenContinued != nullptr);
}

TerminalKept::~TerminalKept()
{
    handlers.reset();
    if (changedByOthers)
        terminal().changed = false;  // the editor has put them back itself
}
