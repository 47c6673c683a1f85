// A stream followed as it comes (--live): fed through a named pipe in steps
// while the program runs on a pseudo-terminal, the table after each step is
// the counts so far, written over the one before; Ctrl+C ends the reading
// with the final report; a pipe to a pipe gets one table at the end; --last
// counts the last values alone (in memory that does not grow: see
// resource_test.cpp, where limits are tried); on a display
// the chart's window shows the counts so far after each step.
#include "child_process.h"
#include "display_test.h"
#include "png_read.h"
#include "scratch_folder.h"
#include "terminal_program.h"
#include "x_client.h"
#include "x_relay.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string ruler = "                                1    1    2    2\r\n"
                          "                           5    0    5    0    5\r\n"
                          "\r\n";
const std::string erase = "\033[";  // the start of what moves back over the table

// The table of the values 1 to 3, as the terminal shows it.
std::string tableOf(int ones, int twos, int threes)
{
    auto row = [](int value, int count) {
        return "   " + std::to_string(value) + "         " + std::to_string(count) + "         " +
               std::string(std::size_t(count), '*') + "\r\n";
    };
    return "Data  Frequency       Histogram\r\n" + ruler + row(1, ones) + row(2, twos) + row(3, threes);
}

// Opens the named pipe for writing once the program has opened it to read.
int openFeeder(const std::string &path)
{
    for (int waited = 0; waited < 10000; waited += 10) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        usleep(10000);
    }
    return -1;
}

void feed(int fd, const std::string &text)
{
    ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
}

TEST(Live, TheTableFollowsTheStreamStepByStepAndTheReportEndsIt)
{
    ScratchFolder folder;
    ASSERT_EQ(mkfifo((folder / "feed").c_str(), 0600), 0);
    TerminalProgram program(folder.path(), "", 0, {"-n", "-r", "1:3", "--live", "--no-wait", "-o", "chart.png", "feed"});
    const int feeder = openFeeder(folder / "feed");
    ASSERT_GE(feeder, 0);
    // Each step's counts, exact, once the input pauses; each table written
    // over the one before.
    feed(feeder, "1 2 2\n");
    ASSERT_TRUE(program.waitForOutput(tableOf(1, 2, 0), 10000)) << program.out();
    const std::size_t first = program.out().find(tableOf(1, 2, 0));
    feed(feeder, "3\n3 3 2\n");
    ASSERT_TRUE(program.waitForOutput(tableOf(1, 3, 3), 10000, first + 1)) << program.out();
    const std::size_t second = program.out().find(tableOf(1, 3, 3), first + 1);
    EXPECT_NE(program.out().substr(first, second - first).find(erase + "7F" + erase + "J"), std::string::npos)
        << "the second table is written over the first";
    close(feeder);
    EXPECT_EQ(program.wait(10000), 0);
    const std::string finalTable = tableOf(1, 3, 3) + "The mode is the most frequent value.\r\n" +
                                   "For this run the mode is 2 which occurred 3 times.\r\n";
    EXPECT_NE(program.out().find(erase + "7F" + erase + "J" + finalTable), std::string::npos) << program.out();
    PalettePicture picture;
    EXPECT_TRUE(readPalettePng(folder / "chart.png", picture));
}

TEST(Live, CtrlCEndsTheReadingWithTheFinalReportAndThePicture)
{
    ScratchFolder folder;
    ASSERT_EQ(mkfifo((folder / "feed").c_str(), 0600), 0);
    // Waiting for a key after the end, had the input ended: Ctrl+C ends
    // the reading and the run goes on to its end at once.
    TerminalProgram program(folder.path(), "", 0, {"-n", "-r", "1:3", "--live", "-o", "chart.png", "feed"});
    const int feeder = openFeeder(folder / "feed");
    ASSERT_GE(feeder, 0);
    feed(feeder, "3 3 1\n");
    ASSERT_TRUE(program.waitForOutput(tableOf(1, 0, 2), 10000)) << program.out();
    kill(program.pid(), SIGINT);
    EXPECT_EQ(program.wait(10000), 0) << program.out();
    EXPECT_NE(program.out().find("For this run the mode is 3 which occurred 2 times.\r\n"), std::string::npos)
        << program.out();
    EXPECT_TRUE(sameModes(program.terminalModes(), program.modesAtStart()));
    PalettePicture picture;
    EXPECT_TRUE(readPalettePng(folder / "chart.png", picture));
    close(feeder);
}

TEST(Live, ThroughPipesTheTableIsPrintedOnceAtTheEnd)
{
    ScratchFolder folder;
    const std::string values = "1 2 2\n3 3 3\n";
    RunResult live = runToEnd({HISTOGRAM_PROGRAM, "-n", "-r", "1:3", "--live", "--no-wait", "-o", "live.png", "-"},
                              folder.path(), values, Environment{{"LC_ALL=C"}, {"DISPLAY"}});
    RunResult plain = runToEnd({HISTOGRAM_PROGRAM, "-n", "-r", "1:3", "--no-wait", "-o", "plain.png", "-"},
                               folder.path(), values, Environment{{"LC_ALL=C"}, {"DISPLAY"}});
    EXPECT_EQ(live.status, 0) << live.err;
    EXPECT_EQ(live.out, plain.out);
    EXPECT_EQ(live.err, plain.err);
}

TEST(Live, TheLastValuesAloneAreCounted)
{
    // Of 1 1 1 2 2 3 3 3 3, the last four: 3 3 3 3; of a stream of a
    // million values, the last five.
    ScratchFolder folder;
    RunResult result = runToEnd({HISTOGRAM_PROGRAM, "-n", "-r", "1:3", "--last", "4", "--no-wait", "-o", "chart.png",
                                 "-"},
                                folder.path(), "1 1 1 2 2 3 3 3 3\n", Environment{{"LC_ALL=C"}, {"DISPLAY"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("   1         0         \n   2         0         \n   3         4         ****\n"),
              std::string::npos)
        << result.out;
    std::string million;
    for (int value = 0; value < 1000000; ++value)
        million += value < 999995 ? "1\n" : "3\n";
    result = runToEnd({HISTOGRAM_PROGRAM, "-n", "-r", "1:3", "--live", "--last", "5", "--no-wait", "-o", "chart.png",
                       "-"},
                      folder.path(), million, Environment{{"LC_ALL=C"}, {"DISPLAY"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("   1         0         \n   2         0         \n   3         5         *****\n"),
              std::string::npos)
        << result.out;
}

class LiveChart : public ProgramOnDisplayTest {
protected:
    // The picture a run of these values alone draws, its count axis up to
    // top, without a display.
    static bool pictureOfRun(const std::string &values, const char *top, PalettePicture &picture)
    {
        folder->write("so-far.txt", values);
        RunResult run = runToEnd({HISTOGRAM_PROGRAM, "-n", "-r", "1:3", "--ymax", top, "--no-wait", "-o",
                                  "so-far.png", "so-far.txt"},
                                 directory, "", Environment{{}, {"DISPLAY"}});
        return run.status == 0 && readPalettePng(*folder / "so-far.png", picture);
    }
};

TEST_F(LiveChart, TheWindowShowsTheCountsSoFarAfterEachStep)
{
    // After each step the window shows the chart of the values so far on a
    // count axis up to a round number from the tallest bar up: the picture
    // a run of those values alone draws with that --ymax.
    ASSERT_EQ(mkfifo((*folder / "feed").c_str(), 0600), 0);
    ChildProcess program({HISTOGRAM_PROGRAM, "-n", "-r", "1:3", "--live", "--no-wait", "-o", "live.png", "feed"},
                         directory, Environment{{"DISPLAY=" + displayName()}, {}});
    const int feeder = openFeeder(*folder / "feed");
    ASSERT_GE(feeder, 0);
    const struct {
        const char *step, *soFar, *top;
    } steps[] = {{"1 2 2\n", "1 2 2\n", "2"}, {"3\n3 3 2\n", "1 2 2 3 3 3 2\n", "5"}};
    Window window = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.soFar);
        feed(feeder, step.step);
        PalettePicture picture;
        ASSERT_TRUE(pictureOfRun(step.soFar, step.top, picture));
        if (!window)
            window = findWindow(display, "Histogram", 10000);
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(eventuallyShowsPicture(display, window, picture));
    }
    close(feeder);
    EXPECT_EQ(program.wait(10000), 0) << program.err();
    unlink((*folder / "feed").c_str());
}

TEST_F(LiveChart, AKeyOrTheCloseButtonInTheWindowEndsTheReadingAndTheRun)
{
    // Not at the end of the input, and with a pause asked for: the key
    // that ended the reading ends the run too, with the final report.
    for (bool closeButton : {false, true}) {
        SCOPED_TRACE(closeButton ? "the close button" : "a key");
        const std::string fifo = *folder / (closeButton ? "closed" : "keyed");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        ChildProcess program({HISTOGRAM_PROGRAM, "-n", "-r", "1:3", "--live", "-o", "ended.png", fifo}, directory,
                             Environment{{"DISPLAY=" + displayName()}, {}});
        const int feeder = openFeeder(fifo);
        ASSERT_GE(feeder, 0);
        feed(feeder, "2 2 1\n");
        Window window = findWindow(display, "Histogram", 10000);
        ASSERT_NE(window, 0u);
        // A key typed before the window's keys are watched waits for them.
        if (closeButton)
            pressCloseButton(display, window);
        else
            pressKey(display, window, XK_q, 0);
        EXPECT_EQ(program.wait(10000), 0) << program.err();
        EXPECT_NE(program.out().find("For this run the mode is 2 which occurred 2 times.\n"), std::string::npos)
            << program.out();
        PalettePicture picture;
        EXPECT_TRUE(readPalettePng(*folder / "ended.png", picture));
        close(feeder);
        unlink(fifo.c_str());
    }
}

TEST_F(LiveChart, AnUpdateSendsTheDisplayWhatChangedAlone)
{
    // A step that makes one bar taller, the count axis as it was: what the
    // display is sent for it is a small part of what the first chart took.
    XRelay relay(displayName());
    ASSERT_FALSE(relay.display().empty());
    ASSERT_EQ(mkfifo((*folder / "traffic").c_str(), 0600), 0);
    ChildProcess program({HISTOGRAM_PROGRAM, "-n", "-r", "1:3", "--live", "--no-wait", "-o", "traffic.png",
                          "traffic"},
                         directory, Environment{{"DISPLAY=" + relay.display()}, {}});
    const int feeder = openFeeder(*folder / "traffic");
    ASSERT_GE(feeder, 0);
    long long sent[2] = {0, 0};
    const struct {
        const char *step, *soFar;
    } steps[] = {{"1 2 2 3\n", "1 2 2 3\n"}, {"1\n", "1 2 2 3 1\n"}};
    Window window = 0;
    for (int step = 0; step < 2; ++step) {
        const long long before = relay.bytesToServer();
        feed(feeder, steps[step].step);
        PalettePicture picture;
        ASSERT_TRUE(pictureOfRun(steps[step].soFar, "2", picture));
        if (!window)
            window = findWindow(display, "Histogram", 10000);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(eventuallyShowsPicture(display, window, picture));
        sent[step] = relay.bytesToServer() - before;
    }
    std::printf("the first chart: %lld bytes to the server; a bar taller: %lld\n", sent[0], sent[1]);
    EXPECT_GT(sent[1], 0);
    EXPECT_LT(sent[1] * 4, sent[0]);
    close(feeder);
    EXPECT_EQ(program.wait(10000), 0) << program.err();
    unlink((*folder / "traffic").c_str());
}

}  // namespace
