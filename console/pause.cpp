#include "pause.h"

#include "input.h"
#include "streams.h"
#include "utf8.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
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
    bool promptOnTerminal = false;  // the prompt is shown again after Ctrl+Z and fg
    std::atomic<bool> changed{false};
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is used in a signal handler");
};

// The prompt's line: whether it is open, waiting for its key. The pause,
// notices (from any thread) and the close button end it and show it again,
// each under the lock, so that no prompt is ever written after the line's
// end. A notice holds the lock from before it is written until after.
struct PromptLine {
    std::mutex lock;
    bool showing = false;
};

PromptLine &promptLine()
{
    static PromptLine line;
    return line;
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

// Puts the modes back, from the foreground only: from the background the
// call would stop the process (SIGTTOU) that a signal is ending, and the
// terminal's modes are then the foreground job's.
void restoreTerminal()
{
    TerminalModes &modes = terminal();
    if (modes.changed.exchange(false) && tcgetpgrp(STDIN_FILENO) == getpgrp())
        tcsetattr(STDIN_FILENO, TCSANOW, &modes.saved);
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
        if (terminal().promptOnTerminal)
            writeOut(prompt, sizeof prompt - 1);
    }
    errno = savedErrno;
}

// Every catchable signal whose default action ends the process, with or
// without a core: SIGPIPE too, since the prompt is written while the
// terminal is raw, and SIGABRT, which an uncaught exception raises.
std::vector<int> endingSignals()
{
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,   SIGUSR1, SIGUSR2,
                                SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT, SIGSYS,
                                SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    return signals;
}

}  // namespace

// Handlers for the time the terminal's modes are changed; a signal the
// process was started to ignore (as nohup does) stays ignored. With
// stopping, Ctrl+Z gives the shell the modes and the pause takes them again.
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

ModesKeptOnSignals::ModesKeptOnSignals()
{
    TerminalModes &modes = terminal();
    if (tcgetattr(STDIN_FILENO, &modes.saved) == 0)
        modes.changed = true;
    handlers = std::make_unique<SignalHandlers>(false);
}

ModesKeptOnSignals::~ModesKeptOnSignals()
{
    handlers.reset();
    terminal().changed = false;  // the editor has put them back itself
}

namespace {

// Takes the rest of a key that sends several bytes (an escape sequence or
// a UTF-8 character), which arrives with its first byte; whatever was typed
// after the key stays for the next reader, the shell say.
void takeRestOfKey(unsigned char first)
{
    const int together = 25;  // ms: the bytes of one key come in one go
    unsigned char next;
    auto takeNext = [&next] { return readInputByte(next, -1, together) == InputRead::byte; };
    if (first == 0x1b) {
        if (!takeNext())
            return;  // Escape alone
        if (next != '[' && next != 'O')
            return;  // Alt and a key
        if (next == 'O') {
            takeNext();
            return;
        }
        // A control sequence: parameters and intermediates, then a final byte.
        while (takeNext() && !(next >= 0x40 && next <= 0x7e)) {
        }
        return;
    }
    for (int i = 1; i < utf8SequenceLength(first) && takeNext(); ++i) {
    }
}

}  // namespace

void noticeBegins()
{
    PromptLine &line = promptLine();
    line.lock.lock();  // until noticeEnded
    if (line.showing && isatty(STDOUT_FILENO))
        writeOut("\n", 1);
}

void noticeEnded()
{
    PromptLine &line = promptLine();
    if (line.showing && isatty(STDOUT_FILENO))
        writeOut(prompt, sizeof prompt - 1);
    line.lock.unlock();
}

void endPauseForExit()
{
    // Bounded, should a notice be stuck writing to a standard error that
    // nobody reads: the terminal is put back whatever happens.
    PromptLine &line = promptLine();
    bool locked = line.lock.try_lock();
    for (int tries = 0; !locked && tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        locked = line.lock.try_lock();
    }
    if (line.showing)
        writeOut("\n", 1);
    line.showing = false;
    if (locked)
        line.lock.unlock();
    restoreTerminal();
}

namespace {

void openPromptLine()
{
    PromptLine &line = promptLine();
    std::lock_guard<std::mutex> guard(line.lock);
    std::fputs(prompt, stdout);
    flushStandardOutput();
    line.showing = true;
}

// The line is ended once, here or by the close button.
void endPromptLine()
{
    PromptLine &line = promptLine();
    std::lock_guard<std::mutex> guard(line.lock);
    if (line.showing) {
        std::fputs("\n", stdout);
        flushStandardOutput();
    }
    line.showing = false;
}

}  // namespace

PauseEnd pauseForKey(int otherKeys)
{
    std::fflush(stdout);
    TerminalModes &modes = terminal();
    bool onTerminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &modes.saved) == 0;
    bool otherKey = false;
    unsigned char key = 0;
    if (onTerminal) {
        SignalHandlers handlers(true);
        modes.raw = modes.saved;
        modes.raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
        modes.raw.c_iflag &= tcflag_t(~IXON);  // Ctrl+S and Ctrl+Q are keys like any other
        modes.raw.c_cc[VMIN] = 1;
        modes.raw.c_cc[VTIME] = 0;
        modes.promptOnTerminal = isatty(STDOUT_FILENO);
        // The prompt shows once keys are taken raw, so a key pressed as soon
        // as it shows is neither echoed nor lost.
        takeRawModes();
        openPromptLine();
        InputRead read = readInputByte(key, otherKeys);
        otherKey = read == InputRead::otherReady;
        if (read == InputRead::byte)
            takeRestOfKey(key);
        restoreTerminal();
    } else {
        openPromptLine();
        otherKey = readInputByte(key, otherKeys) == InputRead::otherReady;
    }
    endPromptLine();
    return otherKey ? PauseEnd::otherKey : PauseEnd::console;
}
