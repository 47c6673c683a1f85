#include "pause.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace {

// What a signal handler or a quick_exit on another thread needs to put the
// terminal back. The flag is a lock-free atomic, safe in a signal handler,
// and orders the saved modes before any thread that sees it set.
struct TerminalRestore {
    termios saved;
    std::atomic<bool> changed{false};
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is used in a signal handler");
};

TerminalRestore &terminal()
{
    static TerminalRestore state;
    return state;
}

void restoreTerminal()
{
    TerminalRestore &state = terminal();
    if (state.changed.exchange(false))
        tcsetattr(STDIN_FILENO, TCSANOW, &state.saved);
}

// Puts the terminal back, then lets the signal end the process as it would have.
void restoreAndRaise(int signal)
{
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// SIGPIPE too: the prompt is written while the terminal is raw, and a reader
// of standard output that has gone away ends the process then.
const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
const int endingSignalCount = int(sizeof endingSignals / sizeof endingSignals[0]);

// Prints the prompt once the terminal takes single unechoed keys, so a key
// pressed as soon as the prompt shows is neither echoed nor lost.
int waitOnTerminal(const char *prompt)
{
    TerminalRestore &state = terminal();
    static bool registered = false;
    if (!registered) {
        std::at_quick_exit(restoreTerminal);
        registered = true;
    }

    struct sigaction handler = {}, previous[endingSignalCount];
    handler.sa_handler = restoreAndRaise;
    sigemptyset(&handler.sa_mask);
    // A signal the process was started to ignore (as nohup does) stays ignored.
    for (int i = 0; i < endingSignalCount; ++i) {
        sigaction(endingSignals[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN)
            sigaction(endingSignals[i], &handler, nullptr);
    }

    termios raw = state.saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    state.changed = true;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    std::fputs(prompt, stdout);
    std::fflush(stdout);
    int key = std::getchar();

    // Drops the rest of a key that sends several bytes, such as an arrow.
    if (state.changed.exchange(false))
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &state.saved);
    for (int i = 0; i < endingSignalCount; ++i)
        sigaction(endingSignals[i], &previous[i], nullptr);
    return key;
}

}  // namespace

void pauseForKey()
{
    const char *prompt = "Press any key to continue . . . ";
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &terminal().saved) == 0) {
        waitOnTerminal(prompt);
    } else {
        std::fputs(prompt, stdout);
        std::fflush(stdout);
        std::getchar();
    }
    std::fputs("\n", stdout);
    std::fflush(stdout);
}
