#include "ending.h"

#include "terminal.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

// What the signal handlers share with the main thread.
struct RunEnd {
    void (*whenContinued)() = nullptr;
};

RunEnd &runEnd()
{
    static RunEnd state;
    return state;
}

// SIGPIPE alone.
sigset_t brokenPipeSignal()
{
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    return brokenPipe;
}

// Every catchable signal whose default action ends the process, with or
// without a core: SIGPIPE too, since the prompt is written while the
// terminal is raw, and SIGABRT, which an uncaught exception raises. SIGXFSZ
// is not among them: the program ignores it, so that a file size limit
// fails a write instead.
std::vector<int> endingSignalList()
{
    std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,   SIGUSR1, SIGUSR2,
                                SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT, SIGSYS,
                                SIGABRT, SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    return signals;
}

// Puts back what was changed, then lets the signal end the process as it
// would have.
void putBackAndRaise(int signal)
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
    bool wasChanged = terminalModesChanged();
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
        if (runEnd().whenContinued)
            runEnd().whenContinued();
    }
    errno = savedErrno;
}

}  // namespace

void prepareRunEnding()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

const sigset_t &endingSignals()
{
    static const sigset_t set = [] {
        sigset_t signals;
        sigemptyset(&signals);
        for (int signal : endingSignalList())
            sigaddset(&signals, signal);
        return signals;
    }();
    return set;
}

EndingSignalsHeld::EndingSignalsHeld(SignalsHeld which)
    : hold(which == SignalsHeld::all ? endingSignals() : brokenPipeSignal(), SIGPIPE)
{
}

// The handlers of the ending signals and, when asked, of Ctrl+Z; the ones
// found before are put back when it ends.
class SignalHandlers {
public:
    explicit SignalHandlers(bool stopping) : signals(endingSignalList()), previous(signals.size() + 1)
    {
        for (std::size_t i = 0; i < signals.size(); ++i)
            install(signals[i], putBackAndRaise, previous[i]);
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

    SignalHandlers(const SignalHandlers &) = delete;
    SignalHandlers &operator=(const SignalHandlers &) = delete;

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
    runEnd().whenContinued = whenContinued;
    if (changedByOthers && saveTerminalModes())
        countModesChanged(true);
    handlers = std::make_unique<SignalHandlers>(whenContinued != nullptr);
}

TerminalKept::~TerminalKept()
{
    handlers.reset();
    if (changedByOthers)
        countModesChanged(false);  // the editor has put them back itself
}

void restartWhatHandlersInterrupt(std::initializer_list<int> signals)
{
    for (int signal : signals) {
        struct sigaction action;
        if (sigaction(signal, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
            action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN && !(action.sa_flags & SA_RESTART)) {
            action.sa_flags |= SA_RESTART;
            sigaction(signal, &action, nullptr);
        }
    }
}

LiveStops::LiveStops()
{
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
    interrupts = signalfd(-1, &interrupt, SFD_NONBLOCK | SFD_CLOEXEC);
    watch = epoll_create1(EPOLL_CLOEXEC);
    epoll_event readable{};
    readable.events = EPOLLIN;
    if (watch >= 0 && interrupts >= 0)
        epoll_ctl(watch, EPOLL_CTL_ADD, interrupts, &readable);
}

void LiveStops::alsoOn(int fd)
{
    if (fd < 0 || also >= 0 || watch < 0)
        return;
    epoll_event readable{};
    readable.events = EPOLLIN;
    if (epoll_ctl(watch, EPOLL_CTL_ADD, fd, &readable) == 0)
        also = fd;
}

bool LiveStops::interrupted()
{
    signalfd_siginfo taken;
    while (interrupts >= 0 && read(interrupts, &taken, sizeof taken) == ssize_t(sizeof taken))
        came = true;
    return came;
}

LiveStops::~LiveStops()
{
    // The Ctrl+C that came is taken: it ended the reading, not the run.
    interrupted();
    const timespec now{};
    while (sigtimedwait(&interrupt, nullptr, &now) == SIGINT) {
    }
    if (interrupts >= 0)
        close(interrupts);
    if (watch >= 0)
        close(watch);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
