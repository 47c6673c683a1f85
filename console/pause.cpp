#include "pause.h"

#include "input.h"
#include "terminal.h"
#include "streams.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <cstdio>
#include <unistd.h>

namespace {

const char prompt[] = "Press any key to continue . . . ";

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

// Whether the prompt is shown again after Ctrl+Z and fg; read in the
// signal handler that does it.
std::atomic<bool> &promptOnTerminal()
{
    static std::atomic<bool> onTerminal{false};
    return onTerminal;
}

void showPromptAgain()
{
    if (promptOnTerminal())
        writeOut(prompt, sizeof prompt - 1);
}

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

PauseEnd pauseForKey(int otherKeys)
{
    std::fflush(stdout);
    bool otherKey = false;
    unsigned char key = 0;
    if (saveTerminalModes()) {
        TerminalKept kept(showPromptAgain);
        promptOnTerminal() = isatty(STDOUT_FILENO);
        // The prompt shows once keys are taken raw, so a key pressed as soon
        // as it shows is neither echoed nor lost.
        takeSingleKeys();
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
