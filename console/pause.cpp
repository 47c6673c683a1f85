#include "pause.h"

#include "descriptor_wait.h"
#include "ending.h"
#include "input.h"
#include "terminal.h"
#include "streams.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char prompt[] = "Press any key to continue . . . ";

// The prompt's line: whether it is open, waiting for its key. The pause
// and notices (from any thread) end it and show it again, each under the
// lock, so that no prompt is ever written after the line's
// end. A notice holds the lock from before it is written until after.
struct PromptLine {
    std::mutex lock;
    bool showing = false;
    int fd = STDOUT_FILENO;  // where the prompt goes: standard output, or the controlling terminal
};

PromptLine &promptLine()
{
    static PromptLine line;
    return line;
}

void writeOut(int fd, const char *text, std::size_t size)
{
    writeWaiting(fd, text, size);  // a failed standard output is reported at the end
}

// Where the prompt is shown again after Ctrl+Z and fg, -1 for nowhere;
// read in the signal handler that does it.
std::atomic<int> &promptTerminal()
{
    static std::atomic<int> fd{-1};
    return fd;
}

// From the signal handler that continues the run: the prepared prompt
// with write(2) alone, which a handler may call. A terminal that takes
// none of it now (its output stopped) gets the rest no later.
void showPromptAgain()
{
    const int fd = promptTerminal();
    for (std::size_t done = 0; fd >= 0 && done < sizeof prompt - 1;) {
        const ssize_t written = ::write(fd, prompt + done, sizeof prompt - 1 - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += std::size_t(written);
    }
}

// Writes to the prompt's line: through standard output's buffer, which
// holds what came before, or straight to the terminal.
void writePromptText(int fd, const char *text)
{
    if (fd == STDOUT_FILENO) {
        std::fputs(text, stdout);
        flushStandardOutput();
    } else {
        writeOut(fd, text, std::strlen(text));
    }
}

void openPromptLine(int fd)
{
    PromptLine &line = promptLine();
    std::lock_guard<std::mutex> guard(line.lock);
    line.fd = fd;
    writePromptText(fd, prompt);
    line.showing = true;
}

// The line is ended once.
void endPromptLine()
{
    PromptLine &line = promptLine();
    std::lock_guard<std::mutex> guard(line.lock);
    if (line.showing)
        writePromptText(line.fd, "\n");
    line.showing = false;
    line.fd = STDOUT_FILENO;
}

// Reads a byte of fd or waits for a key on otherKeys; a readable otherKeys
// with no key there leaves fd alone to wait for (-1: nothing to wait for).
InputRead readKey(unsigned char &key, int otherKeys, int fd, bool (*otherKeyWaits)())
{
    InputRead read = readInputByte(key, otherKeys, -1, fd);
    if (read != InputRead::otherReady || !otherKeyWaits || otherKeyWaits())
        return read;
    return fd >= 0 ? readInputByte(key, -1, -1, fd) : InputRead::end;
}

// Waits for a key on fd, a terminal whose modes are taken for single keys
// and put back afterwards, or for otherKeys.
PauseEnd waitForKeyAt(int fd, int otherKeys, int promptFd, bool (*otherKeyWaits)())
{
    unsigned char key = 0;
    TerminalKept kept(showPromptAgain);
    promptTerminal() = isatty(promptFd) ? promptFd : -1;
    // The prompt shows once keys are taken raw, so a key pressed as soon
    // as it shows is neither echoed nor lost.
    takeSingleKeys();
    openPromptLine(promptFd);
    InputRead read = readKey(key, otherKeys, fd, otherKeyWaits);
    if (read == InputRead::byte)
        takeRestOfKey(key, fd);
    restoreTerminal();
    return read == InputRead::otherReady ? PauseEnd::otherKey : PauseEnd::console;
}

}  // namespace

void aroundNotice(void (*writeNotice)(void *), void *notice)
{
    PromptLine &line = promptLine();
    std::lock_guard<std::mutex> guard(line.lock);
    const bool showing = line.showing && isatty(line.fd);
    if (showing)
        writeOut(line.fd, "\n", 1);
    writeNotice(notice);
    if (showing)
        writeOut(line.fd, prompt, sizeof prompt - 1);
}

PauseEnd pauseForKey(int otherKeys, KeysFrom from, bool (*otherKeyWaits)())
{
    std::fflush(stdout);
    PauseEnd end = PauseEnd::console;
    if (from == KeysFrom::standardInput) {
        if (saveTerminalModes(STDIN_FILENO)) {
            end = waitForKeyAt(STDIN_FILENO, otherKeys, STDOUT_FILENO, otherKeyWaits);
        } else {
            unsigned char key = 0;
            openPromptLine(STDOUT_FILENO);
            if (readKey(key, otherKeys, STDIN_FILENO, otherKeyWaits) == InputRead::otherReady)
                end = PauseEnd::otherKey;
        }
        endPromptLine();
        return end;
    }
    // Standard input is not the program's: a key comes from the terminal
    // the process was started at, or from otherKeys; with neither, nobody
    // is there to answer. A run in the background of its terminal (a job
    // started with &) is not the one being answered there.
    int terminalFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminalFd >= 0 && tcgetpgrp(terminalFd) != getpgrp()) {
        close(terminalFd);
        terminalFd = -1;
    }
    if (terminalFd >= 0 && saveTerminalModes(terminalFd)) {
        end = waitForKeyAt(terminalFd, otherKeys, terminalFd, otherKeyWaits);
        endPromptLine();
    } else if (otherKeys >= 0) {
        unsigned char key = 0;
        end = readKey(key, otherKeys, -1, otherKeyWaits) == InputRead::otherReady ? PauseEnd::otherKey : PauseEnd::none;
    } else {
        end = PauseEnd::none;
    }
    if (terminalFd >= 0)
        close(terminalFd);
    return end;
}
