// The program's window on a real X server: its title, place, size and
// picture, and the two ways the pause can end while it is open.
#include "child_process.h"
#include "graphics.h"
#include "histogram.h"
#include "png_read.h"
#include "program_text.h"
#include "scratch_folder.h"
#include "xvfb.h"

// Before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include "x_client.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

namespace {

class WindowTest : public ::testing::Test {
protected:
    static XvfbServer *server;
    static ScratchFolder *folder;
    static std::string directory;
    Display *display = nullptr;

    static void SetUpTestSuite()
    {
        unsetenv("DISPLAY");  // the chart drawn in this process for comparison stays off screen
        server = new XvfbServer;
        folder = new ScratchFolder;
        folder->addExample();
        directory = folder->path();
    }

    static void TearDownTestSuite()
    {
        delete server;
        delete folder;
    }

    void SetUp() override
    {
        ASSERT_FALSE(server->display().empty()) << "Xvfb could not be started";
        display = XOpenDisplay(server->display().c_str());
        ASSERT_NE(display, nullptr);
    }

    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    ChildProcess *startProgram()
    {
        auto *process = new ChildProcess({HISTOGRAM_PROGRAM}, directory,
                                         Environment{{"DISPLAY=" + server->display()}, {}});
        process->write("example.txt\n");
        return process;
    }
};

XvfbServer *WindowTest::server = nullptr;
ScratchFolder *WindowTest::folder = nullptr;
std::string WindowTest::directory;

// Compares the window on screen with the same chart drawn off screen here:
// every pixel of one BGI colour must show one screen colour, and different
// BGI colours different screen colours.
::testing::AssertionResult showsTheChart(Display *display, Window window)
{
    XImage *image = XGetImage(display, window, 0, 0, 640, 480, AllPlanes, ZPixmap);
    if (!image)
        return ::testing::AssertionFailure() << "no image of the window";
    std::map<int, unsigned long> shownAs;
    std::map<unsigned long, int> drawnAs;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (int y = 0; y < 480 && result; ++y)
        for (int x = 0; x < 640 && result; ++x) {
            int color = getpixel(x, y);
            unsigned long pixel = XGetPixel(image, x, y);
            auto shown = shownAs.emplace(color, pixel).first->second;
            auto drawn = drawnAs.emplace(pixel, color).first->second;
            if (shown != pixel || drawn != color)
                result = ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
        }
    XDestroyImage(image);
    if (result && shownAs.size() != 12)  // black, white, yellow and the nine bar colours
        result = ::testing::AssertionFailure() << shownAs.size() << " colours on screen";
    return result;
}

// Retries the comparison while the window may still be painting.
::testing::AssertionResult eventuallyShowsTheChart(Display *display, Window window)
{
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    for (int attempt = 0; attempt < 100 && !result; ++attempt) {
        result = showsTheChart(display, window);
        if (!result)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return result;
}

TEST_F(WindowTest, TheChartWindowHasItsTitlePlaceSizeAndPicture)
{
    histogram(9, exampleCounts);  // off screen, to compare with

    std::unique_ptr<ChildProcess> program(startProgram());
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

    EXPECT_TRUE(eventuallyShowsTheChart(display, window));

    // Ctrl+S keeps the picture on screen as a PNG file, pixel for pixel.
    pressKey(display, window, XK_s, ControlMask);
    ASSERT_TRUE(program->waitForErrors(".png\n", 5000)) << program->err();
    std::string notice = program->err();
    std::string::size_type at = notice.find("saved as ");
    ASSERT_NE(at, std::string::npos) << notice;
    std::string path = notice.substr(at + 9, notice.size() - at - 10);
    EXPECT_EQ(path, directory + "/Histogram.png");
    PalettePicture picture;
    ASSERT_TRUE(readPalettePng(path, picture)) << path;
    ASSERT_EQ(picture.width * picture.height, 640 * 480);
    int differences = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differences += picture.indices[std::size_t(y) * 640 + std::size_t(x)] != getpixel(x, y);
    EXPECT_EQ(differences, 0);
    std::remove(path.c_str());
    closegraph(ALL_WINDOWS);

    // A key ends the pause; the window is gone and the status is 0.
    program->write("k");
    EXPECT_EQ(program->wait(5000), 0);
    EXPECT_EQ(findWindow(display, "Histogram", 0), 0u);
    EXPECT_EQ(program->err(), notice) << "nothing but the notice of the saved picture";
}

TEST_F(WindowTest, TheCloseButtonDuringThePauseEndsTheProgramWithStatusZero)
{
    std::unique_ptr<ChildProcess> program(startProgram());
    ASSERT_TRUE(program->waitForOutput(pausePrompt, 10000)) << program->out() << program->err();
    Window window = findWindow(display, "Histogram", 5000);
    ASSERT_NE(window, 0u);

    auto pressed = std::chrono::steady_clock::now();
    pressCloseButton(display, window);
    EXPECT_EQ(program->wait(5000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(2)) << "not at once";
    // All that was printed is there, up to the pause prompt that was waiting.
    EXPECT_EQ(program->out().substr(program->out().size() - pausePrompt.size()), pausePrompt);
    EXPECT_NE(program->out().find("For this run the mode is 9 which occurred 4 times.\n"), std::string::npos);
}

}  // namespace

namespace {

// The processor time the process has used so far, in clock ticks.
long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            user = std::stol(field);
        if (index == 15) {
            system = std::stol(field);
            break;
        }
    }
    return user + system;
}

TEST_F(WindowTest, ClosingAtAnyMomentEndsAtOnceWithTheTextIntact)
{
    RunResult reference = runToEnd({HISTOGRAM_PROGRAM}, directory, "example.txt\n", Environment{{}, {"DISPLAY"}});
    ASSERT_EQ(reference.status, 0);
    const std::string fullText = reference.out.substr(0, reference.out.size() - 1);  // up to the key
    const std::string lastRow = "   9         4         ****\n";

    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delayMs(0, 40);
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::unique_ptr<ChildProcess> program(startProgram());
        Window window = findWindow(display, "Histogram", 10000);
        ASSERT_NE(window, 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        pressCloseButton(display, window);
        ASSERT_EQ(program->wait(1000), 0) << "not ended at once";
        EXPECT_EQ(fullText.compare(0, program->out().size(), program->out()), 0) << program->out();
        EXPECT_NE(program->out().find(lastRow), std::string::npos) << "the table was lost";
        EXPECT_EQ(program->err(), "");
        EXPECT_EQ(findWindow(display, "Histogram", 0), 0u);
    }
}

TEST_F(WindowTest, TheDisplayGoingAwayLeavesThePauseWaiting)
{
    // The server goes away as soon as the window exists, while the picture
    // may still be on its way, and once more while the program waits.
    for (bool early : {true, true, true, true, true, true, true, true, false}) {
        SCOPED_TRACE(early ? "while drawing" : "during the pause");
        XvfbServer ownServer;
        ASSERT_FALSE(ownServer.display().empty());
        ChildProcess program({HISTOGRAM_PROGRAM}, directory, Environment{{"DISPLAY=" + ownServer.display()}, {}});
        program.write("example.txt\n");
        if (early) {
            Display *watcher = XOpenDisplay(ownServer.display().c_str());
            ASSERT_NE(watcher, nullptr);
            EXPECT_NE(findWindow(watcher, "Histogram", 10000), 0u);
            XCloseDisplay(watcher);
        } else {
            ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.err();
        }

        ownServer.stop();
        ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.err();
        EXPECT_EQ(program.wait(500), -1) << "the program ended with the display";
        EXPECT_TRUE(program.waitForErrors("went away", 2000)) << program.err();
        long ticks = cpuTicks(program.pid());
        std::this_thread::sleep_for(std::chrono::milliseconds(early ? 100 : 500));
        EXPECT_LE(cpuTicks(program.pid()) - ticks, 5) << "a thread spins";

        program.write("k");
        EXPECT_EQ(program.wait(5000), 0);
        EXPECT_EQ(program.out().substr(program.out().size() - pausePrompt.size() - 1), pausePrompt + "\n");
    }
}

}  // namespace
