// The program on a real pseudo-terminal: the prompt shows before any input,
// the pause takes one key without Enter or echo, and the terminal's modes
// are as they were however the program ends while it waits.
#include "child_process.h"
#include "program_text.h"
#include "scratch_folder.h"
#include "xvfb.h"

// Before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include "x_client.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <termios.h>

namespace {

// The program with a pseudo-terminal as its controlling terminal.
class TerminalProgram : public ChildProcess {
public:
    // ignoring names a signal the program starts with ignored, as nohup does.
    TerminalProgram(const std::string &directory, const std::string &display, int ignoring = 0)
        : ChildProcess({HISTOGRAM_PROGRAM}, directory,
                       display.empty() ? Environment{{}, {"DISPLAY"}} : Environment{{"DISPLAY=" + display}, {}},
                       Launch{true, ignoring})
    {
    }
};

bool sameModes(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class TerminalTest : public ::testing::Test {
protected:
    static std::unique_ptr<ScratchFolder> folder;
    static std::string directory;
    static XvfbServer *server;

    static void SetUpTestSuite()
    {
        folder = std::make_unique<ScratchFolder>();
        folder->addExample();
        directory = folder->path();
        server = new XvfbServer;
    }

    static void TearDownTestSuite()
    {
        delete server;
        folder.reset();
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
        ASSERT_TRUE(program.waitForOutput(namePrompt, 10000)) << "prompt not shown before input";
        termios before = program.terminalModes();
        program.write("example.txt\n");
        ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.out();
        way.end(program);
        EXPECT_EQ(program.wait(5000), way.status);
        EXPECT_TRUE(sameModes(program.terminalModes(), before)) << "the terminal was left changed";
    }
};

std::unique_ptr<ScratchFolder> TerminalTest::folder;
std::string TerminalTest::directory;
XvfbServer *TerminalTest::server = nullptr;

TEST_F(TerminalTest, OneKeyEndsThePauseWithoutEnterOrEcho)
{
    TerminalProgram program(directory, "");
    ASSERT_TRUE(program.waitForOutput(namePrompt, 10000));
    program.write("example.txt\n");
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000));
    program.write("q");
    EXPECT_EQ(program.wait(5000), 0);
    EXPECT_NE(program.out().find(pausePrompt + "\r\n"), std::string::npos)
        << "the key was echoed or the line not ended: " << program.out();
}

TEST_F(TerminalTest, TheTerminalIsRestoredOnEveryWayOut)
{
    const WayOut ways[] = {
        {"a key", [](TerminalProgram &program) { program.write("k"); }, 0},
        {"an arrow key's several bytes", [](TerminalProgram &program) { program.write("\x1b[A"); }, 0},
        {"Ctrl+C", [](TerminalProgram &program) { program.write("\x03"); }, 128 + SIGINT},
        {"SIGTERM", [](TerminalProgram &program) { kill(program.pid(), SIGTERM); }, 128 + SIGTERM},
        {"SIGHUP", [](TerminalProgram &program) { kill(program.pid(), SIGHUP); }, 128 + SIGHUP},
        {"Ctrl+\\", [](TerminalProgram &program) { program.write("\x1c"); }, 128 + SIGQUIT},
        {"SIGPIPE", [](TerminalProgram &program) { kill(program.pid(), SIGPIPE); }, 128 + SIGPIPE},
    };
    for (const WayOut &way : ways)
        endDuringThePause(way, "");
}

TEST_F(TerminalTest, ASignalIgnoredFromTheStartStaysIgnoredDuringThePause)
{
    TerminalProgram program(directory, "", SIGHUP);
    ASSERT_TRUE(program.waitForOutput(namePrompt, 10000));
    termios before = program.terminalModes();
    program.write("example.txt\n");
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000));
    kill(program.pid(), SIGHUP);
    EXPECT_EQ(program.wait(300), -1) << "a hang-up ended a program started under nohup";
    program.write("k");
    EXPECT_EQ(program.wait(5000), 0);
    EXPECT_TRUE(sameModes(program.terminalModes(), before));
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
