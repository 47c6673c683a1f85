#include "pause.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace {

// What a signal handler or a quick_exit needs to put the terminal back.
struct TerminalRestore {
    termios saved;
    volatile std::sig_atomic_t changed = 0;
};

TerminalRestore &terminal()
{
    static TerminalRestore state;
    return state;
}

void restoreTerminal()
{
    TerminalRestore &state = terminal();
    if (state.changed) {
        tcsetattr(STDIN_FILENO, TCSANOW, &state.saved);
        state.changed = 0;
    }
}

// Puts the terminal back, then lets the signal end the process as it would have.
void restoreAndRaise(int signal)
{
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int endingSignalCount = int(sizeof endingSignals / sizeof endingSignals[0]);

int waitOnTerminal()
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
    for (int i = 0; i < endingSignalCount; ++i)
        sigaction(endingSignals[i], &handler, &previous[i]);

    termios raw = state.saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    state.changed = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    int key = std::getchar();

    // Drops the rest of a key that sends several bytes, such as an arrow.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &state.saved);
    state.changed = 0;
    for (int i = 0; i < endingSignalCount; ++i)
        sigaction(endingSignals[i], &previous[i], nullptr);
    return key;
}

}  // namespace

void pauseForKey()
{
    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &terminal().saved) == 0)
        waitOnTerminal();
    else
        std::getchar();
    std::fputs("\n", stdout);
    std::fflush(stdout);
}
