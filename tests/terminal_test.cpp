// The program on a real pseudo-terminal: the prompt shows before any input,
// the pause takes one key without Enter or echo, and the terminal's modes
// are as they were however the program ends while it waits.
#include "xvfb.h"

// Before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include "x_client.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

const std::string pausePrompt = "Press any key to continue . . . ";

// The program with a pseudo-terminal as its controlling terminal.
class TerminalProgram {
public:
    // ignoring names a signal the program starts with ignored, as nohup does.
    TerminalProgram(const std::string &directory, const std::string &display, int ignoring = 0)
    {
        child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            if (ignoring)
                signal(ignoring, SIG_IGN);
            if (chdir(directory.c_str()) != 0)
                _exit(126);
            if (display.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", display.c_str(), 1);
            execl(HISTOGRAM_PROGRAM, HISTOGRAM_PROGRAM, static_cast<char *>(nullptr));
            _exit(127);
        }
    }

    ~TerminalProgram()
    {
        if (child > 0 && status < 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (master >= 0)
            close(master);
    }

    bool started() const { return child > 0 && master >= 0; }

    void type(const std::string &keys) { EXPECT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size())); }

    termios modes() const
    {
        termios current{};
        tcgetattr(master, &current);
        return current;
    }

    // Reads the terminal until its text contains what, or the time is up.
    bool waitFor(const std::string &what, int timeoutMs)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (screen.find(what) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(int(left.count())))
                return false;
        }
        return true;
    }

    // The exit status, or 128 + the signal that ended the program.
    int wait(int timeoutMs)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            int raw;
            if (waitpid(child, &raw, WNOHANG) == child) {
                while (readSome(50)) {
                }
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                return status;
            }
            // Once the terminal hangs up, reading returns at once: sleep instead.
            if (!readSome(5))
                usleep(5000);
        }
        return -1;
    }

    pid_t pid() const { return child; }
    const std::string &text() const { return screen; }

private:
    pid_t child = -1;
    int master = -1;
    int status = -1;
    std::string screen;

    bool readSome(int timeoutMs)
    {
        pollfd ready = {master, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) <= 0)
            return false;
        char buffer[1024];
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        screen.append(buffer, std::size_t(got));
        return true;
    }
};

bool sameModes(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class TerminalTest : public ::testing::Test {
protected:
    static std::string directory;
    static XvfbServer *server;

    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/histogram-terminal-XXXXXX";
        directory = mkdtemp(pattern);
        std::ofstream(directory + "/example.txt") << "10\n1 2 2 3 3 3 9 9 9 9\n";
        server = new XvfbServer;
    }

    static void TearDownTestSuite()
    {
        delete server;
        std::system(("rm -rf '" + directory + "'").c_str());
    }

    struct WayOut {
        const char *what;
        std::function<void(TerminalProgram &)> end;
        int status;
    };

    // Runs the program up to its pause, ends it the given way, and checks the
    // status and the terminal's modes afterwards.
    void endDuringThePause(const WayOut &way, const std::string &display)
    {
        SCOPED_TRACE(way.what);
        TerminalProgram program(directory, display);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitFor("Input the file name: ", 10000)) << "prompt not shown before input";
        termios before = program.modes();
        program.type("example.txt\n");
        ASSERT_TRUE(program.waitFor(pausePrompt, 10000)) << program.text();
        way.end(program);
        EXPECT_EQ(program.wait(5000), way.status);
        EXPECT_TRUE(sameModes(program.modes(), before)) << "the terminal was left changed";
    }
};

std::string TerminalTest::directory;
XvfbServer *TerminalTest::server = nullptr;

TEST_F(TerminalTest, OneKeyEndsThePauseWithoutEnterOrEcho)
{
    TerminalProgram program(directory, "");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitFor("Input the file name: ", 10000));
    program.type("example.txt\n");
    ASSERT_TRUE(program.waitFor(pausePrompt, 10000));
    program.type("q");
    EXPECT_EQ(program.wait(5000), 0);
    std::string afterPrompt = program.text().substr(program.text().find(pausePrompt) + pausePrompt.size());
    EXPECT_EQ(afterPrompt.substr(0, 2), "\r\n") << "the key was echoed or the line not ended";
}

TEST_F(TerminalTest, TheTerminalIsRestoredOnEveryWayOut)
{
    const WayOut ways[] = {
        {"a key", [](TerminalProgram &program) { program.type("k"); }, 0},
        {"an arrow key's several bytes", [](TerminalProgram &program) { program.type("\x1b[A"); }, 0},
        {"Ctrl+C", [](TerminalProgram &program) { program.type("\x03"); }, 128 + SIGINT},
        {"SIGTERM", [](TerminalProgram &program) { kill(program.pid(), SIGTERM); }, 128 + SIGTERM},
        {"SIGHUP", [](TerminalProgram &program) { kill(program.pid(), SIGHUP); }, 128 + SIGHUP},
    };
    for (const WayOut &way : ways)
        endDuringThePause(way, "");
}

TEST_F(TerminalTest, ASignalIgnoredFromTheStartStaysIgnoredDuringThePause)
{
    TerminalProgram program(directory, "", SIGHUP);
    ASSERT_TRUE(program.waitFor("Input the file name: ", 10000));
    termios before = program.modes();
    program.type("example.txt\n");
    ASSERT_TRUE(program.waitFor(pausePrompt, 10000));
    kill(program.pid(), SIGHUP);
    EXPECT_EQ(program.wait(300), -1) << "a hang-up ended a program started under nohup";
    program.type("k");
    EXPECT_EQ(program.wait(5000), 0);
    EXPECT_TRUE(sameModes(program.modes(), before));
}

TEST_F(TerminalTest, TheCloseButtonRestoresTheTerminalToo)
{
    ASSERT_FALSE(server->display().empty()) << "Xvfb could not be started";
    Display *display = XOpenDisplay(server->display().c_str());
    ASSERT_NE(display, nullptr);
    WayOut closeButton = {"the close button",
                          [display](TerminalProgram &) {
                              Window window = findWindow(display, "Histogram", 5000);
                              ASSERT_NE(window, 0u);
                              pressCloseButton(display, window);
                          },
                          0};
    endDuringThePause(closeButton, server->display());
    XCloseDisplay(display);
}

}  // namespace
