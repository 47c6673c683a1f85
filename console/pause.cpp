#include "pause.h"

#include "streams.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

const char prompt[] = "Press any key to continue . . . ";

// What a signal handler or a quick_exit on another thread needs to put the
// terminal back. The flag is a lock-free atomic, safe in a signal handler,
// and orders the saved modes before any thread that sees it set.
struct TerminalModes {
    termios saved;  // as the pause found them
    termios raw;    // single unechoed keys, no flow control
    std::atomic<bool> changed{false};
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is used in a signal handler");
};

// Whether the prompt's line is open, waiting for its key; other threads
// (notices, the close button) end it.
std::atomic<bool> &promptShowing()
{
    static std::atomic<bool> showing{false};
    return showing;
}

void writeOut(const char *text, std::size_t size)
{
    ssize_t written = write(STDOUT_FILENO, text, size);
    (void)written;  // a failed standard output is reported at the end
}


TerminalModes &terminal()
{
    static TerminalModes modes;
    return modes;
}

void restoreTerminal()
{
    TerminalModes &modes = terminal();
    if (modes.changed.exchange(false))
        tcsetattr(STDIN_FILENO, TCSANOW, &modes.saved);
}

// The close button ends the process from another thread: the prompt's line
// is ended and the terminal put back first.
void endPauseAtExit()
{
    if (promptShowing().exchange(false))
        writeOut("\n", 1);
    restoreTerminal();
}

void takeRawModes()
{
    TerminalModes &modes = terminal();
    modes.changed = true;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes.raw);
}

// Puts the terminal back, then lets the signal end the process as it would have.
void restoreAndRaise(int signal)
{
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Ctrl+Z: the terminal is put back for the shell while the program is
// stopped, and taken again, with the prompt shown anew, once it continues.
void stopAndContinue(int)
{
    int savedErrno = errno;
    bool wasChanged = terminal().changed.load();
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
        takeRawModes();
        writeOut(prompt, sizeof prompt - 1);
    }
    errno = savedErrno;
}

// Every catchable signal whose default action ends the process; SIGPIPE
// too, since the prompt is written while the terminal is raw.
std::vector<int> endingSignals()
{
    std::vector<int> signals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                                SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    return signals;
}

// Handlers for the time the terminal is raw; a signal the process was
// started to ignore (as nohup does) stays ignored.
class SignalHandlers {
public:
    SignalHandlers() : signals(endingSignals()), previous(signals.size() + 1)
    {
        for (std::size_t i = 0; i < signals.size(); ++i)
            install(signals[i], restoreAndRaise, previous[i]);
        install(SIGTSTP, stopAndContinue, previous.back());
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

// Reads one byte of standard input, waiting for it when standard input is
// non-blocking; false at its end or on an error. With otherKeys, a readable
// descriptor there ends the wait too, and otherKey says so.
bool readByte(unsigned char &byte, int otherKeys, bool &otherKey, int timeoutMs = -1)
{
    pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {otherKeys, POLLIN, 0}};
    for (;;) {
        int ready = poll(waits, otherKeys >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        if (otherKeys >= 0 && (waits[1].revents & POLLIN)) {
            otherKey = true;
            return false;
        }
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 1)
            return true;
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return false;
    }
}

// Takes the rest of a key that sends several bytes (an escape sequence or
// a UTF-8 character), which arrives with its first byte; whatever was typed
// after the key stays for the next reader, the shell say.
void takeRestOfKey(unsigned char first)
{
    const int together = 25;  // ms: the bytes of one key come in one go
    bool unused = false;
    unsigned char next;
    if (first == 0x1b) {
        if (!readByte(next, -1, unused, together))
            return;                    // Escape alone
        if (next != '[' && next != 'O')
            return;                    // Alt and a key
        if (next == 'O') {
            readByte(next, -1, unused, together);
            return;
        }
        // A control sequence: parameters and intermediates, then a final byte.
        while (readByte(next, -1, unused, together) && !(next >= 0x40 && next <= 0x7e)) {
        }
        return;
    }
    int continuations = first >= 0xf0 ? 3 : first >= 0xe0 ? 2 : first >= 0xc0 ? 1 : 0;
    for (int i = 0; i < continuations && readByte(next, -1, unused, together); ++i) {
    }
}

}  // namespace

void noticeBegins()
{
    if (promptShowing() && isatty(STDOUT_FILENO))
        writeOut("\n", 1);
}

void noticeEnded()
{
    if (promptShowing() && isatty(STDOUT_FILENO))
        writeOut(prompt, sizeof prompt - 1);
}

PauseEnd pauseForKey(int otherKeys)
{
    static bool registered = false;
    if (!registered) {
        std::at_quick_exit(endPauseAtExit);
        registered = true;
    }
    std::fflush(stdout);
    TerminalModes &modes = terminal();
    bool onTerminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &modes.saved) == 0;
    bool otherKey = false;
    unsigned char key = 0;
    if (onTerminal) {
        SignalHandlers handlers;
        modes.raw = modes.saved;
        modes.raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
        modes.raw.c_iflag &= tcflag_t(~IXON);  // Ctrl+S and Ctrl+Q are keys like any other
        modes.raw.c_cc[VMIN] = 1;
        modes.raw.c_cc[VTIME] = 0;
        // The prompt shows once keys are taken raw, so a key pressed as soon
        // as it shows is neither echoed nor lost.
        takeRawModes();
        std::fputs(prompt, stdout);
        flushStandardOutput();
        promptShowing() = true;
        if (readByte(key, otherKeys, otherKey))
            takeRestOfKey(key);
        restoreTerminal();
    } else {
        std::fputs(prompt, stdout);
        flushStandardOutput();
        promptShowing() = true;
        readByte(key, otherKeys, otherKey);
    }
    // The line is ended once, here or by the close button.
    if (promptShowing().exchange(false)) {
        std::fputs("\n", stdout);
        flushStandardOutput();
    }
    return otherKey ? PauseEnd::otherKey : PauseEnd::console;
}
