// The program's window on a real X server: its title, place, size and exact
// colours, repaint, Ctrl+S, the close button at any moment, and a display
// that goes away or stops reading.
#include "child_process.h"
#include "display_test.h"
#include "golden.h"
#include "png_read.h"
#include "process_state.h"
#include "program_text.h"
#include "scratch_folder.h"
#include "x_relay.h"
#include "xvfb.h"

// Before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include "x_client.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// The calls the program's thread sleeps in while the pause waits for a key:
// a read alone once there is no window left to take one.
const std::initializer_list<long> &pauseCalls = readWaitCalls;

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class WindowTest : public ProgramOnDisplayTest {
protected:
    std::unique_ptr<ChildProcess> startProgram(const std::string &where = directory, std::string onDisplay = "")
    {
        if (onDisplay.empty())
            onDisplay = displayName();
        auto process = std::make_unique<ChildProcess>(std::vector<std::string>{HISTOGRAM_PROGRAM}, where,
                                                      Environment{{"DISPLAY=" + onDisplay}, {}});
        process->write("example.txt\n");
        return process;
    }
};




// The path a notice names after "saved as ", up to its line end.
std::string savedPath(const std::string &notices, std::string::size_type from = 0)
{
    std::string::size_type at = notices.find("saved as ", from);
    if (at == std::string::npos)
        return "";
    at += 9;
    return notices.substr(at, notices.find('\n', at) - at);
}

TEST_F(WindowTest, TheChartWindowHasItsTitlePlaceSizeColoursAndPicture)
{
    PalettePicture example;
    ASSERT_TRUE(readGolden("example", example));

    std::unique_ptr<ChildProcess> program = startProgram();
    ASSERT_TRUE(program->waitForOutput(pausePrompt, 10000)) << program->out() << program->err();
    Window window = findWindow(display, "Histogram", 5000);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(utf8Title(display, window), "Histogram");

    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    EXPECT_EQ(attributes.map_state, IsViewable);
    int x = -1, y = -1;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);

    EXPECT_TRUE(eventuallyShowsPicture(display, window, example));

    // Repaint: the server clears the window and asks its owner to paint it again.
    XClearArea(display, window, 0, 0, 0, 0, True);
    EXPECT_TRUE(eventuallyShowsPicture(display, window, example)) << "not repainted after being exposed";

    // Ctrl+S twice keeps the picture twice, under two names, pixel for pixel
    // and with the BGI palette.
    for (const char *name : {"Histogram.png", "Histogram-2.png"}) {
        SCOPED_TRACE(name);
        std::string before = program->err();
        pressKey(display, window, XK_s, ControlMask);
        ASSERT_TRUE(program->waitForErrors(std::string(name) + "\n", 5000)) << program->err();
        std::string path = savedPath(program->err(), before.size());
        EXPECT_EQ(path, directory + "/" + name);
        PalettePicture picture;
        ASSERT_TRUE(readPalettePng(path, picture)) << path;
        EXPECT_TRUE(samePicture(picture, example, "example"));
        EXPECT_TRUE(hasBgiPalette(picture));
    }
    std::remove((*folder / "Histogram.png").c_str());
    std::remove((*folder / "Histogram-2.png").c_str());

    // A key ends the pause with status 0, and nothing but the two notices was said.
    std::string notices = program->err();
    program->write("k");
    EXPECT_EQ(program->wait(5000), 0);
    EXPECT_EQ(program->out(), namePrompt + exampleReport + pauseLine);
    EXPECT_EQ(program->err(), notices);
}

TEST_F(WindowTest, CtrlSInAFolderThatCannotBeWrittenSaysSoAndGoesOn)
{
    ScratchFolder doomed;
    doomed.addExample();
    std::unique_ptr<ChildProcess> program = startProgram(doomed.path());
    ASSERT_TRUE(program->waitForOutput(pausePrompt, 10000)) << program->err();
    Window window = findWindow(display, "Histogram", 5000);
    ASSERT_NE(window, 0u);
    // The program's current folder goes away: no file can be made in it.
    ASSERT_EQ(std::remove((doomed / "example.txt").c_str()), 0);
    ASSERT_EQ(rmdir(doomed.path().c_str()), 0);

    pressKey(display, window, XK_s, ControlMask);
    ASSERT_TRUE(program->waitForErrors("\n", 5000));
    EXPECT_NE(program->err().find("window \"Histogram\" could not be saved as Histogram.png: No such file or directory"),
              std::string::npos)
        << program->err();
    EXPECT_EQ(program->wait(300), -1) << "a failed save ended the program";
    program->write("k");
    EXPECT_EQ(program->wait(5000), 0);
}

TEST_F(WindowTest, ClosingAtAnyMomentEndsWithTheWholeTextAndTheWholeChart)
{
    PalettePicture example;
    ASSERT_TRUE(readGolden("example", example));
    ScratchFolder scratch;
    scratch.addExample();
    const std::string drawn = namePrompt + exampleReport;

    // Random moments from the window's appearance on, most while the chart
    // is still being drawn, and every fifth run during the pause: the chart
    // is finished, the mode lines printed and the picture written whole.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ChildProcess program({HISTOGRAM_PROGRAM, "-o", "chart.png"}, scratch.path(),
                             Environment{{"DISPLAY=" + displayName()}, {}});
        program.write("example.txt\n");
        Window window = findWindow(display, "Histogram", 10000);
        ASSERT_NE(window, 0u);
        if (run % 5 == 4) {
            ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        pressCloseButton(display, window);
        ASSERT_EQ(program.wait(10000), 0) << "not ended: it waits for a key";
        // Closed during the pause, its line is ended too.
        EXPECT_TRUE(program.out() == drawn || program.out() == drawn + pauseLine) << program.out();
        EXPECT_EQ(program.err(), "");
        PalettePicture picture;
        ASSERT_TRUE(readPalettePng(scratch / "chart.png", picture));
        EXPECT_TRUE(samePicture(picture, example, "example"));
        std::remove((scratch / "chart.png").c_str());
        if (HasFailure())
            return;
    }
}

TEST_F(WindowTest, TheCloseButtonEndsARunWhoseStandardOutputNobodyReads)
{
    // Standard output is a pipe with room for the table alone: the mode
    // lines wait there for a reader that never comes.
    ScratchFolder scratch;
    scratch.addExample();
    const std::string pipePath = scratch / "output";
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    int reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int filler = open(pipePath.c_str(), O_WRONLY);
    ASSERT_GE(filler, 0);
    const std::size_t table = exampleReport.find("The mode is");
    const std::string fill(std::size_t(fcntl(filler, F_GETPIPE_SZ)) - table, 'x');
    ASSERT_EQ(::write(filler, fill.data(), fill.size()), ssize_t(fill.size()));
    close(filler);

    // The shell keeps the pipe's writing side open too, and says afterwards
    // how the program left its flags, which the two share.
    ChildProcess shell({"/bin/sh", "-c",
                        "exec 3>output; \"$0\" example.txt >&3 & echo $!; wait $!; status=$?; "
                        "sed -n 's/^flags:[[:space:]]*//p' /proc/$$/fdinfo/3; exit $status",
                        HISTOGRAM_PROGRAM},
                       scratch.path(), Environment{{"DISPLAY=" + displayName()}, {}});
    ASSERT_TRUE(shell.waitForOutput("\n", 10000));
    const pid_t program = pid_t(std::stol(shell.out()));
    Window window = findWindow(display, "Histogram", 10000);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(sleepsInCall(program, program, writeWaitCalls, 10000)) << "standard output never blocked";
    pressCloseButton(display, window);
    // The mode lines are lost, and said to be.
    EXPECT_EQ(shell.wait(5000), 2) << "the close button did not end the run";
    EXPECT_EQ(shell.err(),
              "histogram: standard output could not be written: nobody read it before the run was asked to end\n");
    const std::string flags = shell.out().substr(shell.out().find('\n') + 1);
    ASSERT_FALSE(flags.empty());
    EXPECT_EQ(std::stoul(flags, nullptr, 8) & O_NONBLOCK, 0u) << "the pipe was left non-blocking";
    close(reader);
}

// Makes a named pipe in the folder whose reader never reads and which has
// no room left; returns the reader, kept open, or -1.
int fullPipeNobodyReads(const std::string &path)
{
    if (mkfifo(path.c_str(), 0600) != 0)
        return -1;
    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    int filler = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (filler >= 0 && ::write(filler, block.data(), block.size()) > 0) {
    }
    close(filler);
    return reader;
}

TEST_F(WindowTest, TheCloseButtonEndsARunWhosePictureOrNoticeNobodyReads)
{
    // The run is over but for a write that waits for a reader who never
    // reads, or never comes: the picture's, or a notice's on standard error.
    const struct {
        const char *what;
        const char *command;
        const char *notice;
    } cases[] = {
        {"the picture", "exec \"$0\" --no-wait -o pipe example.txt",
         "histogram: window \"Histogram\" could not be saved as pipe: nobody read it before the run was asked to "
         "end\n"},
        {"a notice", "exec \"$0\" --no-wait -o missing/chart.png example.txt 2>pipe", ""},
        {"the picture's reader, who never comes", "mkfifo lonely; exec \"$0\" --no-wait -o lonely example.txt",
         "histogram: window \"Histogram\" could not be saved as lonely: nobody read it before the run was asked to "
         "end\n"},
    };
    for (const auto &blocked : cases) {
        SCOPED_TRACE(blocked.what);
        ScratchFolder scratch;
        scratch.addExample();
        int reader = fullPipeNobodyReads(scratch / "pipe");
        ASSERT_GE(reader, 0);
        ChildProcess program({"/bin/sh", "-c", blocked.command, HISTOGRAM_PROGRAM}, scratch.path(),
                             Environment{{"DISPLAY=" + displayName()}, {}});
        ASSERT_TRUE(program.waitForOutput("For this run the mode is", 10000)) << program.err();
        Window window = findWindow(display, "Histogram", 5000);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(sleepsInCall(program.pid(), program.pid(), writeWaitCalls, 10000)) << "the write never waited";
        pressCloseButton(display, window);
        EXPECT_EQ(program.wait(5000), 2) << "the close button did not end the run";
        EXPECT_EQ(program.out(), exampleReport);
        EXPECT_EQ(program.err(), blocked.notice);
        close(reader);
    }
}

TEST_F(WindowTest, ANoticeOfTheWindowNobodyReadsLeavesTheCloseButtonWorking)
{
    // Standard error is full from the start: Ctrl+S's notices are not taken,
    // and the window goes on serving its close button. Once there is room,
    // they are written, in order.
    ScratchFolder scratch;
    scratch.addExample();
    int reader = fullPipeNobodyReads(scratch / "pipe");
    ASSERT_GE(reader, 0);
    ChildProcess program({"/bin/sh", "-c", "exec \"$0\" example.txt 2>pipe", HISTOGRAM_PROGRAM}, scratch.path(),
                         Environment{{"DISPLAY=" + displayName()}, {}});
    ASSERT_TRUE(program.waitForOutput("For this run the mode is", 10000)) << program.err();
    Window window = findWindow(display, "Histogram", 5000);
    ASSERT_NE(window, 0u);
    pressKey(display, window, XK_s, ControlMask);
    pressKey(display, window, XK_s, ControlMask);
    // The second picture kept, the first one's notice was tried.
    bool saved = false;
    for (int waited = 0; waited < 5000 && !saved; waited += 10) {
        saved = access((scratch / "Histogram-2.png").c_str(), F_OK) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(saved) << "Ctrl+S kept no second picture";
    std::string read;
    char block[4096];
    for (ssize_t got; (got = ::read(reader, block, sizeof block)) > 0;)
        read.append(block, std::size_t(got));
    pressCloseButton(display, window);
    EXPECT_EQ(program.wait(5000), 0) << "the close button did not end the run";
    EXPECT_EQ(program.out(), exampleReport);
    for (ssize_t got; (got = ::read(reader, block, sizeof block)) > 0;)
        read.append(block, std::size_t(got));
    EXPECT_EQ(read.substr(read.find_first_not_of('x')),
              "histogram: window \"Histogram\" saved as " + (scratch / "Histogram.png") +
                  "\nhistogram: window \"Histogram\" saved as " + (scratch / "Histogram-2.png") + "\n");
    close(reader);
}

TEST_F(WindowTest, ASignalWhileThePictureIsWrittenLeavesNoTemporaryFile)
{
    ScratchFolder scratch;
    scratch.addExample();
    auto temporaryLeft = [&scratch] {
        std::string found;
        if (DIR *folder = opendir(scratch.path().c_str())) {
            while (dirent *entry = readdir(folder))
                if (std::string(entry->d_name).rfind(".histogram-", 0) == 0)
                    found = entry->d_name;
            closedir(folder);
        }
        return found;
    };
    // The picture replaces an old one through a temporary file beside it;
    // a signal that comes while that file is there ends the run only once
    // it is renamed over the old one.
    const struct {
        const char *how;
        int signal;
        bool closeButton;
    } endings[] = {{"the close button, SIGTERM", SIGTERM, true},
                   {"the close button, SIGINT", SIGINT, true},
                   {"a key, SIGPWR", SIGPWR, false},
                   {"a key, SIGXCPU", SIGXCPU, false}};
    for (const auto &ending : endings) {
        SCOPED_TRACE(ending.how);
        int caught = 0;
        for (int run = 0; run < 20 && caught < 2; ++run) {
            scratch.write("chart.png", "old");
            ChildProcess program({HISTOGRAM_PROGRAM, "-o", "chart.png", "example.txt"}, scratch.path(),
                                 Environment{{"DISPLAY=" + displayName()}, {}});
            ASSERT_TRUE(program.waitForOutput("For this run the mode is", 10000)) << program.err();
            Window window = findWindow(display, "Histogram", 5000);
            ASSERT_NE(window, 0u);
            if (ending.closeButton)
                pressCloseButton(display, window);
            else
                pressKey(display, window, XK_k, 0);
            // The signal as soon as the temporary file shows.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (temporaryLeft().empty() && processState(program.pid()) != 'Z' &&
                   std::chrono::steady_clock::now() < until) {
            }
            if (!temporaryLeft().empty()) {
                kill(program.pid(), ending.signal);
                ++caught;
            }
            int status = program.wait(5000);
            EXPECT_TRUE(status == 0 || status == 128 + ending.signal) << status;
            EXPECT_EQ(temporaryLeft(), "") << "left behind";
            std::string picture = scratch.read("chart.png");
            EXPECT_TRUE(picture.compare(0, 4, "\x89PNG") == 0) << "the old file was not replaced whole";
            if (HasFailure())
                return;
        }
        EXPECT_GT(caught, 0) << "the temporary file was never seen";
    }
}

TEST_F(WindowTest, TheDisplayGoingAwayLeavesThePauseWaiting)
{
    PalettePicture example;
    ASSERT_TRUE(readGolden("example", example));
    // The server goes away as soon as the window exists, while the picture
    // may still be on its way, and once more while the program waits.
    for (bool early : {true, true, true, true, true, true, true, true, false}) {
        SCOPED_TRACE(early ? "while drawing" : "during the pause");
        XvfbServer ownServer;
        ASSERT_FALSE(ownServer.display().empty());
        std::unique_ptr<ChildProcess> program = startProgram(directory, ownServer.display());
        if (early) {
            EXPECT_TRUE(windowAppears(ownServer.display(), "Histogram", 10000));
        } else {
            ASSERT_TRUE(program->waitForOutput(pausePrompt, 10000)) << program->err();
        }

        ownServer.stop();
        ASSERT_TRUE(program->waitForOutput(pausePrompt, 10000)) << program->err();
        EXPECT_EQ(program->wait(500), -1) << "the program ended with the display";
        EXPECT_TRUE(program->waitForErrors("went away", 2000)) << program->err();
        ASSERT_TRUE(sleepsInCall(program->pid(), program->pid(), pauseCalls, 10000));
        EXPECT_TRUE(allThreadsStayAsleep(program->pid())) << "a thread spins";

        program->write("k");
        EXPECT_EQ(program->wait(5000), 0);
        EXPECT_TRUE(endsWith(program->out(), pauseLine)) << program->out();
        // The chart is kept as an off-screen window's is.
        std::string path = savedPath(program->err());
        PalettePicture picture;
        EXPECT_TRUE(readPalettePng(path, picture)) << program->err();
        EXPECT_TRUE(samePicture(picture, example, "example"));
        std::remove(path.c_str());
    }
}

TEST_F(WindowTest, ADisplayThatStopsReadingCannotEndTheProgramWithSigpipe)
{
    XRelay relay(displayName());
    ASSERT_FALSE(relay.display().empty());
    std::unique_ptr<ChildProcess> program = startProgram(directory, relay.display());
    ASSERT_TRUE(program->waitForOutput(pausePrompt, 10000)) << program->err();
    Window window = findWindow(display, "Histogram", 5000);
    ASSERT_NE(window, 0u);

    // The display takes no more requests; an exposure makes the window's
    // thread send its picture, and that write fails with EPIPE. The window
    // may already be gone if the picture was still on its way.
    relay.refuseReading();
    XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    XClearArea(display, window, 0, 0, 0, 0, True);
    XSync(display, False);
    XSetErrorHandler(previous);
    EXPECT_TRUE(program->waitForErrors("went away", 5000)) << program->err();
    int status = program->wait(300);
    EXPECT_EQ(status, -1) << "the program was ended, status " << status;
    program->write("k");
    EXPECT_EQ(program->wait(5000), 0);
}




TEST_F(WindowTest, TheWholeChartIsOnTheServerBeforeTheModeLines)
{
    PalettePicture example;
    ASSERT_TRUE(readGolden("example", example));
    XRelay relay(displayName());
    ASSERT_FALSE(relay.display().empty());
    std::unique_ptr<ChildProcess> program = startProgram(directory, relay.display());
    ASSERT_TRUE(program->waitForOutput("For this run the mode is", 10000)) << program->err();
    relay.drain();
    long long atModeLines = relay.bytesToServer();
    ASSERT_TRUE(program->waitForOutput(pausePrompt, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    relay.drain();
    EXPECT_EQ(relay.bytesToServer(), atModeLines) << "chart bytes were sent after the mode lines";
    Window window = findWindow(display, "Histogram", 0);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(showsPicture(display, window, example) || eventuallyShowsPicture(display, window, example));
    program->write("k");
    EXPECT_EQ(program->wait(5000), 0);
}

TEST_F(WindowTest, ARunStaysWithinItsTrafficBudget)
{
    std::string values = "150";
    for (int i = 0; i < 150; ++i)
        values += " " + std::to_string(i % 9 + 1);
    folder->write("values150.txt", values);
    // Also with the whole chart drawn before the display has made the
    // window, as on a slow link: what waited is sent as economically.
    for (bool held : {false, true})
    for (const char *file : {"example.txt", "values150.txt"}) {
        SCOPED_TRACE(std::string(file) + (held ? ", drawn before the window was made" : ""));
        XRelay relay(displayName());
        ASSERT_FALSE(relay.display().empty());
        if (held)
            relay.holdAfterSetUp();
        ChildProcess program({HISTOGRAM_PROGRAM}, directory, Environment{{"DISPLAY=" + relay.display()}, {}});
        program.write(std::string(file) + "\n");
        if (held) {
            // Released once the chart is drawn and the program waits for it
            // to be shown.
            ASSERT_TRUE(program.waitForOutput("Histogram", 10000)) << program.err();
            ASSERT_TRUE(sleepsInCall(program.pid(), program.pid(), {SYS_futex}, 10000));
            relay.release();
        }
        ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.err();
        program.write("k");
        ASSERT_EQ(program.wait(5000), 0);
        relay.drain();
        std::printf("%s: %lld bytes to the server, %lld to the program, %d round trips\n", file,
                    relay.bytesToServer(), relay.bytesToClients(), relay.roundTrips());
        EXPECT_LE(relay.bytesToServer(), 100000);
        EXPECT_LE(relay.roundTrips(), 4);
    }
}

// Runs the program on a display until its pause, lets misbehave() act on
// the display, then presses a key: the program must end with status 0 within
// a generous ceiling, keeping its chart as a PNG file that says why.
void endsAndKeepsTheChart(const std::string &displayName, const std::string &directory,
                          const std::function<void(ChildProcess &)> &misbehave, const std::string &why)
{
    PalettePicture example;
    ASSERT_TRUE(readGolden("example", example));
    ChildProcess program({HISTOGRAM_PROGRAM}, directory, Environment{{"DISPLAY=" + displayName}, {}});
    program.write("example.txt\n");
    misbehave(program);
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 15000)) << program.err();
    program.write("k");
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(program.wait(15000), 0) << "the program hangs on its display: " << program.err();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "closing took too long";
    EXPECT_NE(program.err().find(why), std::string::npos) << program.err();
    EXPECT_EQ(program.err().find("X request"), std::string::npos) << program.err();
    std::string path = savedPath(program.err());
    PalettePicture picture;
    EXPECT_TRUE(readPalettePng(path, picture)) << program.err();
    EXPECT_TRUE(samePicture(picture, example, "example"));
    std::remove(path.c_str());
}

TEST_F(WindowTest, ADisplayThatNeverAnswersCannotHangTheProgram)
{
    XRelay relay(displayName());
    ASSERT_FALSE(relay.display().empty());
    relay.stall();
    // The table is out before the window is waited for: not with the mode
    // lines, which wait for the window.
    const std::string lastRow = "   9         4         ****\n";
    endsAndKeepsTheChart(
        relay.display(), directory,
        [&lastRow](ChildProcess &program) {
            ASSERT_TRUE(program.waitForOutput(lastRow, 10000)) << program.out();
            EXPECT_EQ(program.out().find("The mode is"), std::string::npos) << "the table waited for the window";
        },
        "the display did not answer");
}

TEST_F(WindowTest, AStoppedServerCannotHangTheProgram)
{
    for (bool whileDrawing : {false, true}) {
        SCOPED_TRACE(whileDrawing ? "stopped while the chart is drawn" : "stopped during the pause");
        XvfbServer ownServer;
        ASSERT_FALSE(ownServer.display().empty());
        endsAndKeepsTheChart(ownServer.display(), directory, [&](ChildProcess &program) {
            if (whileDrawing) {
                EXPECT_TRUE(windowAppears(ownServer.display(), "Histogram", 10000));
            } else {
                ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000));
            }
            ownServer.freeze();
        }, "the display did not answer");
        ownServer.thaw();
    }
}

TEST_F(WindowTest, ADisplayThatAnswersLateNeverLosesTheChart)
{
    // FILE given and no terminal, as a launcher starts it, and a server that
    // answers only after the wait for it (set short here): the display is
    // given up, and the chart kept as a picture that says why.
    XvfbServer lateServer;
    ASSERT_FALSE(lateServer.display().empty());
    lateServer.freeze();
    std::remove((directory + "/Histogram.png").c_str());
    ChildProcess program({HISTOGRAM_PROGRAM, "example.txt"}, directory,
                         Environment{{"DISPLAY=" + lateServer.display(), "HISTOGRAM_DISPLAY_WAIT=200"}, {}});
    program.closeInput();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    lateServer.thaw();
    EXPECT_EQ(program.wait(15000), 0) << program.err();
    EXPECT_EQ(program.out(), exampleReport);
    EXPECT_NE(program.err().find("the display did not answer"), std::string::npos) << program.err();
    PalettePicture picture, example;
    ASSERT_TRUE(readGolden("example", example));
    EXPECT_TRUE(readPalettePng(savedPath(program.err()), picture)) << program.err();
    EXPECT_TRUE(samePicture(picture, example, "example"));
    std::remove(savedPath(program.err()).c_str());
}

TEST_F(WindowTest, AWindowDestroyedByAnotherClientIsKeptWithoutAnError)
{
    endsAndKeepsTheChart(displayName(), directory, [this](ChildProcess &program) {
        ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000));
        Window window = findWindow(display, "Histogram", 5000);
        ASSERT_NE(window, 0u);
        XDestroyWindow(display, window);
        XSync(display, False);
        EXPECT_TRUE(program.waitForErrors("closed by another program", 5000)) << program.err();
    }, "the window was closed by another program");
}

TEST_F(WindowTest, AWindowLostWithNoTerminalEndsThePauseAndKeepsThePicture)
{
    // FILE given and no terminal: only the window could take the key. Once
    // it is gone, nothing could, and the run ends as --no-wait would.
    std::remove((directory + "/lost.png").c_str());
    ChildProcess program({HISTOGRAM_PROGRAM, "-o", "lost.png", "example.txt"}, directory,
                         Environment{{"DISPLAY=" + displayName()}, {}});
    ASSERT_TRUE(program.waitForOutput("For this run the mode is", 10000)) << program.err();
    Window window = findWindow(display, "Histogram", 5000);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(program.wait(300), -1) << "the run did not wait for the window's key";
    XDestroyWindow(display, window);
    XSync(display, False);
    EXPECT_EQ(program.wait(10000), 0) << program.err();
    EXPECT_EQ(program.out(), exampleReport);
    PalettePicture picture, example;
    ASSERT_TRUE(readGolden("example", example));
    EXPECT_TRUE(readPalettePng(directory + "/lost.png", picture)) << program.err();
    EXPECT_TRUE(samePicture(picture, example, "example"));
    std::remove((directory + "/lost.png").c_str());
}

TEST_F(WindowTest, AScreenWhoseFirstPixelIsNotBlackShowsTheRightColours)
{
    XvfbServer odd({"-screen", "0", "1024x768x8", "-blackpixel", "1", "-whitepixel", "0"});
    ASSERT_FALSE(odd.display().empty());
    Display *oddDisplay = XOpenDisplay(odd.display().c_str());
    ASSERT_NE(oddDisplay, nullptr);
    PalettePicture example;
    ASSERT_TRUE(readGolden("example", example));
    std::unique_ptr<ChildProcess> program = startProgram(directory, odd.display());
    ASSERT_TRUE(program->waitForOutput(pausePrompt, 10000)) << program->err();
    Window window = findWindow(oddDisplay, "Histogram", 5000);
    ASSERT_NE(window, 0u);

    // Every pixel's colour, looked up in the screen's colour map.
    ::testing::AssertionResult same = ::testing::AssertionFailure();
    for (int attempt = 0; attempt < 50 && !same; ++attempt) {
        XSync(oddDisplay, False);
        XImage *image = XGetImage(oddDisplay, window, 0, 0, 640, 480, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        std::map<unsigned long, Rgb8> colors;
        int differences = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                unsigned long pixel = XGetPixel(image, x, y);
                if (!colors.count(pixel)) {
                    XColor color{};
                    color.pixel = pixel;
                    XQueryColor(oddDisplay, DefaultColormap(oddDisplay, 0), &color);
                    colors[pixel] = Rgb8{color.red >> 8, color.green >> 8, color.blue >> 8};
                }
                Rgb8 want = bgiPalette[example.indices[std::size_t(y) * 640 + std::size_t(x)]], got = colors[pixel];
                differences += want.red != got.red || want.green != got.green || want.blue != got.blue;
            }
        XDestroyImage(image);
        same = differences ? ::testing::AssertionFailure() << differences << " pixels differ"
                           : ::testing::AssertionSuccess();
        if (!same)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(same);
    program->write("k");
    EXPECT_EQ(program->wait(5000), 0);
    XCloseDisplay(oddDisplay);
}

TEST_F(WindowTest, TheCloseButtonReportsAFailedStandardOutput)
{
    auto program = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/sh", "-c", std::string("exec '") + HISTOGRAM_PROGRAM + "' >/dev/full"},
        directory, Environment{{"DISPLAY=" + displayName()}, {}});
    program->write("example.txt\n");
    Window window = findWindow(display, "Histogram", 10000);
    ASSERT_NE(window, 0u);
    // The table has failed to go out once the pause waits for its key.
    ASSERT_TRUE(sleepsInCall(program->pid(), program->pid(), pauseCalls, 10000));
    pressCloseButton(display, window);
    EXPECT_EQ(program->wait(5000), 2);
    EXPECT_EQ(program->err(), "histogram: standard output could not be written: No space left on device\n");
}

TEST_F(WindowTest, ThePictureFileIsWrittenWhenTheWindowClosesByAKeyOrItsCloseButton)
{
    ScratchFolder scratch;
    scratch.addExample();
    // With its file on the command line and no terminal, the run waits for
    // a key in its window alone, and shows no prompt.
    const std::string modeLines = "For this run the mode is 9 which occurred 4 times.\n";
    auto start = [&](const std::string &pictureFile) {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{HISTOGRAM_PROGRAM, "-o", pictureFile, "example.txt"}, scratch.path(),
            Environment{{"DISPLAY=" + displayName()}, {}});
    };

    // Closed by a key, after Ctrl+S: the file holds what Ctrl+S keeps.
    std::unique_ptr<ChildProcess> program = start("chart.png");
    ASSERT_TRUE(program->waitForOutput(modeLines, 10000)) << program->err();
    Window window = findWindow(display, "Histogram", 5000);
    ASSERT_NE(window, 0u);
    pressKey(display, window, XK_s, ControlMask);
    ASSERT_TRUE(program->waitForErrors("Histogram.png\n", 5000)) << program->err();
    EXPECT_EQ(scratch.read("chart.png"), "") << "written before the window closed";
    pressKey(display, window, XK_k, 0);
    EXPECT_EQ(program->wait(5000), 0);
    EXPECT_EQ(program->out(), exampleReport);
    const std::string picture = scratch.read("Histogram.png");
    ASSERT_GT(picture.size(), 100u);
    EXPECT_EQ(scratch.read("chart.png"), picture);
    EXPECT_EQ(program->err(), "histogram: window \"Histogram\" saved as " + scratch.path() + "/Histogram.png\n");

    // Closed by its close button: written over the old one, without a word.
    scratch.write("chart.png", "old");
    program = start("chart.png");
    ASSERT_TRUE(program->waitForOutput(modeLines, 10000)) << program->err();
    pressCloseButton(display, findWindow(display, "Histogram", 5000));
    EXPECT_EQ(program->wait(5000), 0);
    EXPECT_EQ(scratch.read("chart.png"), picture);
    EXPECT_EQ(program->err(), "");

    // Closed by its close button, and the file cannot be written: status 2.
    program = start("nowhere/chart.png");
    ASSERT_TRUE(program->waitForOutput(modeLines, 10000)) << program->err();
    pressCloseButton(display, findWindow(display, "Histogram", 5000));
    EXPECT_EQ(program->wait(5000), 2);
    EXPECT_EQ(program->out(), exampleReport);
    EXPECT_EQ(program->err(),
              "histogram: window \"Histogram\" could not be saved as nowhere/chart.png: No such file or directory\n");
}

TEST_F(WindowTest, AServerThatRefusesTheProgramIsQuotedInItsOwnNotice)
{
    // A server that wants one cookie, and a client that has another.
    ScratchFolder scratch;
    scratch.addExample();
    const std::string serverCookies = scratch / "server-cookies", clientCookies = scratch / "client-cookies";
    ASSERT_EQ(std::system(("xauth -q -f '" + serverCookies + "' add :0 . 0123456789abcdef0123456789abcdef").c_str()), 0);
    XvfbServer guarded({"-auth", serverCookies, "-screen", "0", "800x600x24"});
    ASSERT_FALSE(guarded.display().empty());
    ASSERT_EQ(std::system(("xauth -q -f '" + clientCookies + "' add '" + guarded.display() +
                           "' . ffffffffffffffffffffffffffffffff").c_str()),
              0);
    ChildProcess program({HISTOGRAM_PROGRAM, "--no-wait", "-o", "chart.png", "example.txt"}, scratch.path(),
                         Environment{{"DISPLAY=" + guarded.display(), "XAUTHORITY=" + clientCookies}, {}});
    EXPECT_EQ(program.wait(10000), 0);
    // With -o and no display nothing is said, and nothing else writes there.
    EXPECT_EQ(program.err(), "");
    // Without it, one notice, the server's reason within it.
    RunResult typed = runToEnd({HISTOGRAM_PROGRAM}, scratch.path(), "example.txt\n",
                               Environment{{"DISPLAY=" + guarded.display(), "XAUTHORITY=" + clientCookies}, {}});
    const std::string start = "histogram: cannot open display \"" + guarded.display() +
                              "\" (the server said: Invalid MIT-MAGIC-COOKIE-1 key); window \"Histogram\" was drawn "
                              "off screen and saved as ";
    EXPECT_EQ(typed.err.compare(0, start.size(), start), 0) << typed.err;
    EXPECT_EQ(std::count(typed.err.begin(), typed.err.end(), '\n'), 1) << typed.err;
}

TEST_F(WindowTest, NoWaitDrawsTheWholeChartOnScreenAndClosesIt)
{
    ScratchFolder scratch;
    scratch.addExample();
    PalettePicture titled;
    ASSERT_TRUE(readGolden("title", titled));
    // With its file on the command line, and with the name typed.
    for (bool named : {true, false}) {
        SCOPED_TRACE(named ? "FILE" : "the name typed");
        // Through the counting relay: the chart goes to the display, whole.
        XRelay relay(displayName());
        ASSERT_FALSE(relay.display().empty());
        std::vector<std::string> argv = {HISTOGRAM_PROGRAM, "--no-wait", "-o", "chart.png", "--title",
                                         "Class 7B, spring term"};
        if (named)
            argv.push_back("example.txt");
        ChildProcess program(argv, scratch.path(), Environment{{"DISPLAY=" + relay.display()}, {}});
        if (!named)
            program.write("example.txt\n");
        EXPECT_EQ(program.wait(10000), 0);
        EXPECT_EQ(program.out(), (named ? "" : namePrompt) + exampleReport);
        EXPECT_EQ(program.err(), "") << "the window was not shown";
        EXPECT_GT(relay.bytesToServer(), 10000) << "the chart did not reach the display";
        PalettePicture picture;
        ASSERT_TRUE(readPalettePng(scratch / "chart.png", picture));
        EXPECT_TRUE(samePicture(picture, titled, "title"));
        EXPECT_EQ(findWindow(display, "Class 7B, spring term", 0), 0u) << "the window stayed";
        std::remove((scratch / "chart.png").c_str());
    }
}

TEST_F(WindowTest, AKeyInTheChartWindowEndsThePause)
{
    std::unique_ptr<ChildProcess> program = startProgram();
    ASSERT_TRUE(program->waitForOutput(pausePrompt, 10000)) << program->err();
    Window window = findWindow(display, "Histogram", 5000);
    ASSERT_NE(window, 0u);

    // Waiting uses no processor time: every thread sleeps.
    ASSERT_TRUE(sleepsInCall(program->pid(), program->pid(), pauseCalls, 10000));
    EXPECT_TRUE(allThreadsStayAsleep(program->pid())) << "the pause spins";

    // A modifier alone ends nothing; Ctrl+S keeps the picture and ends
    // nothing. Either, ending the pause, would end its line at once, before
    // the picture that Ctrl+S then saves (the window takes keys in order).
    typeKeys(display, window, {}, {XK_Shift_L});
    typeKeys(display, window, {XK_Control_L}, {XK_s});
    ASSERT_TRUE(program->waitForErrors("saved as", 5000)) << program->err();
    program->waitForOutput(pauseLine, 0);
    EXPECT_EQ(program->out(), namePrompt + exampleReport + pausePrompt) << "Shift or Ctrl+S ended the pause";
    std::remove(savedPath(program->err()).c_str());

    // A key without a character (0 and a code) ends it, both halves taken.
    typeKeys(display, window, {}, {XK_Left});
    EXPECT_EQ(program->wait(5000), 0);
    EXPECT_EQ(program->out(), namePrompt + exampleReport + pauseLine);
}


}  // namespace
