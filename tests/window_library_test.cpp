// The graphics library's windows on a real X server, in process: what a
// drawing call puts on the connection, keys typed in a window, closegraph.
#ifdef HISTOGRAM_ALLOCATION_LIMIT
#include "allocation_limit.h"
#endif
#include "display_test.h"
#include "golden.h"
#include "graphics.h"
#include "pixels.h"
#include "process_state.h"
#include "x_relay.h"
#include "xvfb.h"

// Before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include "x_client.h"

#include <X11/keysym.h>

#include <atomic>
#include <vector>
#include <poll.h>
#include <unistd.h>
#include <fcntl.h>
#include <fstream>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <sys/syscall.h>
#include <map>
#include <iterator>
#include <string>
#include <thread>

namespace {

// Each test draws on a private server through DISPLAY, which is put back as
// it was, and every window closed, however the test ends.
bool readableNow(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    return fd >= 0 && poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN);
}

class WindowLibraryTest : public DisplayTest {
protected:
    void SetUp() override
    {
        const char *before = std::getenv("DISPLAY");
        hadDisplay = before != nullptr;
        savedDisplay = before ? before : "";
        DisplayTest::SetUp();
        setenv("DISPLAY", displayName().c_str(), 1);
    }

    void TearDown() override
    {
        closegraph(ALL_WINDOWS);
        setdisplaywait(0);
        DisplayTest::TearDown();
        if (hadDisplay)
            setenv("DISPLAY", savedDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    bool hadDisplay = false;
    std::string savedDisplay;
};


TEST_F(WindowLibraryTest, ClosegraphRemovesTheWindowWhileTheProcessGoesOn)
{
    initwindow(100, 80, "closing", 10, 10, false, false);
    EXPECT_NE(findWindow(display, "closing", 5000), 0u);
    closegraph(ALL_WINDOWS);
    EXPECT_EQ(findWindow(display, "closing", 0), 0u);
}

TEST_F(WindowLibraryTest, TheWindowsNameIsLatin1ForWmNameAndUtf8ForTheWindowManager)
{
    struct Case {
        const char *title, *latin1, *utf8;
    } cases[] = {
        {"\xc3\x9c" "bersicht caf\xc3\xa9", "\xdc" "bersicht caf\xe9", "\xc3\x9c" "bersicht caf\xc3\xa9"},
        {"r\xe9sum\xe9 \xe2\x82\xac", "r?sum? ?", "r\\351sum\\351 \xe2\x82\xac"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        initwindow(100, 80, c.title, 10, 10, false, false);
        Window window = findWindow(display, c.latin1, 5000);
        ASSERT_NE(window, 0u) << "no window whose WM_NAME is the title in Latin-1";
        EXPECT_EQ(utf8Title(display, window), c.utf8);
        closegraph(ALL_WINDOWS);
    }
}

TEST_F(WindowLibraryTest, EachDrawingCallIsOnTheConnectionOnceWaitedFor)
{
    XRelay relay(displayName());
    ASSERT_FALSE(relay.display().empty());
    setenv("DISPLAY", relay.display().c_str(), 1);
    initwindow(320, 200, "each call", 0, 0, false, false);
    ASSERT_EQ(waituntilshown(), 1);
    Window window = findWindow(display, "each call", 0);
    EXPECT_NE(window, 0u) << "waituntilshown returned before the window was there";

    const std::function<void()> calls[] = {
        [] { setcolor(YELLOW); rectangle(0, 10, 319, 190); },
        [] { setlinestyle(SOLID_LINE, 0, 2); line(20, 180, 300, 20); },
        [] { setfillstyle(INTERLEAVE_FILL, RED); bar3d(40, 60, 80, 180, 10, 1); },
        [] { setcolor(LIGHTGREEN); settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2); outtextxy(100, 100, "42"); },
        // Upright and level lines alone, drawn backwards, each to its last
        // pixel, which is the first of a tile of the display's (8 by 8).
        [] { setcolor(LIGHTCYAN); setlinestyle(SOLID_LINE, 0, 3); line(300, 152, 300, 30); },
        [] { setcolor(LIGHTMAGENTA); setlinestyle(SOLID_LINE, 0, 2); line(250, 172, 127, 172); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        relay.drain();
        long long before = relay.bytesToServer();
        calls[i]();
        EXPECT_EQ(waituntilshown(), 1);
        relay.drain();  // what the call wrote, and only that
        EXPECT_GT(relay.bytesToServer(), before) << "the change was not on the connection when the wait returned";
        if (i == 0) {
            // What changed is sent, not its bounding box: the frame's outline
            // costs far less than a one-bit picture of the whole window.
            EXPECT_LT(relay.bytesToServer() - before, 320 * 200 / 8 / 2);
        }
        EXPECT_TRUE(eventuallyShowsPicture(display, window, currentWindowPicture(320, 200)));
    }
}

TEST_F(WindowLibraryTest, WhatIsDrawnBeforeTheWindowIsShownIsShownWholeForTheSameBytes)
{
    // The same picture drawn once the window is shown, and while the display
    // has yet to take the requests that make the window: a frame around it
    // all, drawn first, then 3-D bars of every colour and text inside it.
    long long bytes[2] = {};
    for (bool early : {false, true}) {
        SCOPED_TRACE(early ? "drawn before the window is shown" : "drawn once it is shown");
        XRelay relay(displayName());
        ASSERT_FALSE(relay.display().empty());
        setenv("DISPLAY", relay.display().c_str(), 1);
        if (early)
            relay.holdAfterSetUp();
        initwindow(320, 200, "drawn early", 0, 0, false, false);
        if (!early) {
            ASSERT_EQ(waituntilshown(), 1);
        }
        relay.drain();
        const long long before = relay.bytesToServer();
        setcolor(WHITE);
        rectangle(0, 0, 319, 199);
        for (int color = 1; color < 16; ++color) {
            setfillstyle(SOLID_FILL, color);
            bar3d(color * 19, 40 + color * 5, color * 19 + 12, 190, 6, 1);
        }
        setcolor(YELLOW);
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
        outtextxy(20, 8, "drawn early");
        const PalettePicture expected = currentWindowPicture(320, 200);
        if (early)
            relay.release();
        ASSERT_EQ(waituntilshown(), 1);
        relay.drain();
        bytes[early] = relay.bytesToServer() - before;
        Window window = findWindow(display, "drawn early", 5000);
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(eventuallyShowsPicture(display, window, expected));
        closegraph(ALL_WINDOWS);
    }
    std::printf("drawn once shown: %lld bytes; drawn before: %lld bytes\n", bytes[0], bytes[1]);
    // The window's own requests are held with the early drawing: a little
    // more, but never the whole picture sent again in one piece.
    EXPECT_LT(bytes[1], bytes[0] + 1024);
}

TEST_F(WindowLibraryTest, PicturesDrawnWhileTheWindowWaitsToBeMappedCostAFewWhenItIs)
{
    // This test's connection plays the window manager, which maps a window
    // when it sees fit: the window waits, unmapped, while twenty pictures
    // are drawn, each over all of it and a moment after the one before, as
    // a stream's are, so that the window's thread takes each on its own.
    XRelay relay(displayName());
    ASSERT_FALSE(relay.display().empty());
    setenv("DISPLAY", relay.display().c_str(), 1);
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    initwindow(320, 200, "mapped late", 0, 0, false, false);
    Window window = 0;
    for (auto start = std::chrono::steady_clock::now(); !window;) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "no map request";
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        if (!XPending(display) && poll(&ready, 1, 100) <= 0)
            continue;
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest)
            window = event.xmaprequest.window;
    }
    const int patterns[] = {INTERLEAVE_FILL, HATCH_FILL, SLASH_FILL, XHATCH_FILL};
    auto drawPicture = [&](int picture) {
        setfillstyle(patterns[picture % 4], picture % 15 + 1);
        bar(0, 0, 319, 199);
        setcolor(WHITE);
        outtextxy(10, 10 + picture, "mapped late");
    };
    for (int picture = 0; picture < 20; ++picture) {
        drawPicture(picture);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    relay.drain();
    const long long before = relay.bytesToServer();
    XMapWindow(display, window);
    XSync(display, False);
    ASSERT_EQ(waituntilshown(), 1);
    relay.drain();
    const long long whenMapped = relay.bytesToServer() - before;
    EXPECT_TRUE(eventuallyShowsPicture(display, window, currentWindowPicture(320, 200)));
    drawPicture(20);
    ASSERT_EQ(waituntilshown(), 1);
    relay.drain();
    const long long onePicture = relay.bytesToServer() - before - whenMapped;
    std::printf("when mapped: %lld bytes; one picture: %lld bytes\n", whenMapped, onePicture);
    EXPECT_LT(whenMapped, 4 * onePicture) << "the pictures drawn before were all sent";
    EXPECT_TRUE(eventuallyShowsPicture(display, window, currentWindowPicture(320, 200)));
}

TEST_F(WindowLibraryTest, ADisplayThatFreezesWhileDrawingIsWaitedForOnceNotOnEveryCall)
{
    // Frozen as the drawing begins, and after a first drawing and a rest
    // longer than the bound (set short here), when whatever watched that
    // drawing has lapsed.
    const auto bound = std::chrono::milliseconds(300);
    setdisplaywait(int(bound.count()));
    for (bool restedFirst : {false, true}) {
        SCOPED_TRACE(restedFirst ? "after a rest" : "from the start");
        XvfbServer frozen;
        ASSERT_FALSE(frozen.display().empty());
        setenv("DISPLAY", frozen.display().c_str(), 1);
        initwindow(640, 480, "frozen", 0, 0, false, false);
        if (restedFirst) {
            line(0, 0, 639, 479);
            std::this_thread::sleep_for(bound + bound / 2);
        }
        frozen.freeze();
        // Patterns over the whole window, each a picture's worth of bitmap:
        // the connection fills, and a call waits for the bound once; the
        // calls after it do not wait for a display that has not kept up.
        const int calls = 12;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) {
            setfillstyle(INTERLEAVE_FILL, i % 2 ? RED : GREEN);
            bar3d(0, 0, 639, 479, 0, 0);
        }
        auto took = std::chrono::steady_clock::now() - start;
        frozen.thaw();
        // One bound, and far less than one for each call after it.
        EXPECT_LT(took, bound * (calls / 2)) << "calls after the first that waited waited again";
        closegraph(ALL_WINDOWS);
    }
    setdisplaywait(0);
}

TEST_F(WindowLibraryTest, KeysTypedInAWindowWaitForGetch)
{
    initwindow(100, 80, "keys", 0, 0, false, false);
    Window window = findWindow(display, "keys", 5000);
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(kbhit());
    // A modifier alone is no key: the first key taken is the "a" after it.
    typeKeys(display, window, {}, {XK_Shift_L});
    typeKeys(display, window, {}, {XK_Control_R});
    typeKeys(display, window, {}, {XK_a, XK_Left});
    for (int waited = 0; waited < 5000 && !kbhit(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(kbhit());
    EXPECT_TRUE(readableNow(keyfd())) << "a key waits";
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0) << "a key without a character comes as 0 and a code";
    EXPECT_EQ(getch(), int(XK_Left & 0xFF));
    EXPECT_FALSE(kbhit());
    EXPECT_FALSE(readableNow(keyfd())) << "every key was taken";
}

TEST_F(WindowLibraryTest, TheKeyDescriptorTellsOfAWindowLostUntilAnotherIsServed)
{
    // Lost (its display stops reading), the only window leaves nobody to
    // type a key: a wait on the key descriptor ends. A window shown again
    // may have one typed.
    XRelay relay(displayName());
    ASSERT_FALSE(relay.display().empty());
    setenv("DISPLAY", relay.display().c_str(), 1);
    initwindow(320, 200, "lost", 0, 0, false, false);
    ownpicture(CURRENT_WINDOW);
    ASSERT_TRUE(isonscreen(CURRENT_WINDOW));
    EXPECT_FALSE(readableNow(keyfd()));
    relay.refuseReading();
    for (int i = 0; i < 20; ++i) {
        setfillstyle(INTERLEAVE_FILL, i % 2 ? RED : GREEN);
        bar3d(0, 0, 319, 199, 0, 0);
    }
    for (int waited = 0; waited < 5000 && !readableNow(keyfd()); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(readableNow(keyfd())) << "a wait for a key in the lost window goes on";
    EXPECT_FALSE(kbhit());
    setenv("DISPLAY", displayName().c_str(), 1);
    initwindow(100, 80, "served", 0, 0, false, false);
    ASSERT_TRUE(isonscreen(CURRENT_WINDOW));
    EXPECT_FALSE(readableNow(keyfd())) << "the window served again reads as lost";
}

TEST_F(WindowLibraryTest, AKeyWakesAGetchAlreadyWaiting)
{
    initwindow(100, 80, "waiting", 0, 0, false, false);
    Window window = findWindow(display, "waiting", 5000);
    ASSERT_NE(window, 0u);
    std::promise<int> taken;
    std::future<int> key = taken.get_future();
    std::atomic<pid_t> reader{0};
    std::thread waiting([&] {
        reader = pid_t(syscall(SYS_gettid));
        taken.set_value(getch());
    });
    for (int waited = 0; waited < 5000 && reader == 0; ++waited)
        std::this_thread::yield();
    // The key comes once getch sleeps, waiting for one.
    ASSERT_TRUE(sleepsInCall(getpid(), reader, {SYS_futex}, 5000));
    pressKey(display, window, XK_b, 0);
    if (key.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Nothing can end that getch now: end the test program at once.
        ADD_FAILURE() << "the waiting getch was never woken";
        std::fflush(stdout);
        std::_Exit(1);
    }
    EXPECT_EQ(key.get(), 'b');
    waiting.join();
}

#ifdef HISTOGRAM_ALLOCATION_LIMIT
std::atomic<int> noticesWritten{0};

TEST_F(WindowLibraryTest, ASaveThatCannotGetItsMemoryFailsLikeAnyFailedSave)
{
    initwindow(200, 100, "short of memory", 0, 0, false, false);
    Window window = findWindow(display, "short of memory", 5000);
    ASSERT_NE(window, 0u);
    setnoticehook([](void (*writeNotice)(void *), void *notice) {
        writeNotice(notice);
        ++noticesWritten;
    });
    ::testing::internal::CaptureStderr();
    largestAllocation = 64;  // less than a row of the picture, two pixels to a byte
    pressKey(display, window, XK_s, ControlMask);
    for (int waited = 0; waited < 5000 && noticesWritten == 0; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    largestAllocation = SIZE_MAX;
    std::string notices = ::testing::internal::GetCapturedStderr();
    setnoticehook(nullptr);
    EXPECT_NE(notices.find(": window \"short of memory\" could not be saved: out of memory\n"), std::string::npos)
        << notices;
    // The window and its thread go on.
    setcolor(RED);
    line(0, 50, 199, 50);
    EXPECT_TRUE(eventuallyShowsPicture(display, window, currentWindowPicture(200, 100)));
}
#endif

// A field of the status of each thread of this process that has the name
// window threads go by, as written there.
std::vector<std::string> windowThreadsStatus(const std::string &field)
{
    std::vector<std::string> values;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "bgi window")
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field + ":", 0) == 0)
                values.push_back(line.substr(field.size() + 1));
    }
    return values;
}

// The signals blocked by each window thread.
std::vector<unsigned long long> windowThreadsBlockedSignals()
{
    std::vector<unsigned long long> blocked;
    for (const std::string &mask : windowThreadsStatus("SigBlk"))
        blocked.push_back(std::stoull(mask, nullptr, 16));
    return blocked;
}

TEST_F(WindowLibraryTest, AWindowsThreadTakesNoSignalMeantForTheProcess)
{
    initwindow(100, 80, "signals", 0, 0, false, false);
    ASSERT_NE(findWindow(display, "signals", 5000), 0u);
    std::vector<unsigned long long> blocked = windowThreadsBlockedSignals();
    ASSERT_EQ(blocked.size(), 1u) << "no thread goes by the window's name";
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGALRM, SIGUSR1, SIGPIPE, SIGTSTP, SIGCONT})
        EXPECT_TRUE(blocked[0] & (1ULL << (signal - 1))) << strsignal(signal) << " reaches a window's thread";
}

TEST_F(WindowLibraryTest, AWindowClosedOnAFrozenDisplayLeavesNoThreadBehind)
{
    XvfbServer frozen;
    ASSERT_FALSE(frozen.display().empty());
    setenv("DISPLAY", frozen.display().c_str(), 1);
    initwindow(200, 100, "closed frozen", 0, 0, false, false);
    ownpicture(CURRENT_WINDOW);
    line(0, 0, 199, 99);
    frozen.freeze();
    // The display never answers the close: its connection is cut off, and
    // the window's thread ends with it.
    closegraph(ALL_WINDOWS);
    EXPECT_TRUE(windowThreadsStatus("State").empty()) << "a window's thread was left to itself";
    frozen.thaw();
}

TEST_F(WindowLibraryTest, APictureWrittenToAPipeNobodyReadsKeepsTheWindowServed)
{
    initwindow(200, 100, "unread picture", 0, 0, false, false);
    ASSERT_EQ(waituntilshown(), 1);
    Window window = findWindow(display, "unread picture", 0);
    ASSERT_NE(window, 0u);
    // A pipe with no room left: the picture's write waits for a reader.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
    const std::string block(4096, 'x');
    while (write(ends[1], block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(fcntl(ends[1], F_SETFL, 0), 0);
    std::future<int> written = std::async(std::launch::async, [&ends] { return writepicture(ends[1]); });
    ASSERT_EQ(written.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "nothing waited";
    // Meanwhile drawing goes on, and the window's thread shows it.
    std::future<int> drawn = std::async(std::launch::async, [] {
        setcolor(LIGHTRED);
        rectangle(10, 10, 189, 89);
        return waituntilshown();
    });
    const bool drewMeanwhile = drawn.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Read until the picture is written; the pipe may be empty meanwhile.
    ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    char drained[65536];
    while (written.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        while (read(ends[0], drained, sizeof drained) > 0) {
        }
    EXPECT_EQ(written.get(), 0);
    ASSERT_TRUE(drewMeanwhile) << "drawing waited for the picture's reader";
    EXPECT_EQ(drawn.get(), 1);
    EXPECT_TRUE(eventuallyShowsPicture(display, window, currentWindowPicture(200, 100)));
    close(ends[0]);
    close(ends[1]);
}

TEST_F(WindowLibraryTest, ADisplayThatIsSlowButKeepsTakingTheDrawingIsNotGivenUp)
{
    // Each window's worth of pattern takes the link longer than the rest
    // between drawings, so that the display is always behind, for longer
    // than the bound; each part is taken well within it.
    const auto bound = std::chrono::milliseconds(600);
    setdisplaywait(int(bound.count()));
    XRelay relay(displayName());
    ASSERT_FALSE(relay.display().empty());
    setenv("DISPLAY", relay.display().c_str(), 1);
    initwindow(640, 480, "slow link", 0, 0, false, false);
    ASSERT_EQ(waituntilshown(), 1);
    Window window = findWindow(display, "slow link", 0);
    ASSERT_NE(window, 0u);
    relay.throttle(4096, std::chrono::milliseconds(15));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        setfillstyle(INTERLEAVE_FILL, i % 2 ? RED : GREEN);
        bar3d(0, 0, 639, 479, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(isonscreen(), 1) << "given up after drawing " << i + 1;
    }
    EXPECT_EQ(waituntilshown(), 1);
    EXPECT_GT(std::chrono::steady_clock::now() - start, bound) << "the link was not slow";
    relay.throttle(0, std::chrono::milliseconds(0));
    EXPECT_TRUE(eventuallyShowsPicture(display, window, currentWindowPicture(640, 480)));
}

TEST_F(WindowLibraryTest, ADisplayGivenUpIsCutOffAndItsThreadEndsBeforeTheWindowCloses)
{
    XvfbServer frozen;
    ASSERT_FALSE(frozen.display().empty());
    setenv("DISPLAY", frozen.display().c_str(), 1);
    setdisplaywait(300);
    initwindow(640, 480, "given up", 0, 0, false, false);
    ownpicture(CURRENT_WINDOW);
    ASSERT_EQ(waituntilshown(), 1);
    frozen.freeze();
    // Patterns until the connection is full and the display given up.
    for (int i = 0; i < 40 && isonscreen(); ++i) {
        setfillstyle(INTERLEAVE_FILL, i % 2 ? RED : GREEN);
        bar3d(0, 0, 639, 479, 0, 0);
        waituntilshown();
    }
    EXPECT_EQ(isonscreen(), 0) << "the frozen display was never given up";
    // Its socket shut down, the thread ends by itself, the display still frozen.
    bool ended = false;
    for (int waited = 0; waited < 100 && !ended; ++waited) {
        ended = windowThreadsStatus("State").empty();
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(ended) << "the window's thread still waits on the display given up";
    frozen.thaw();
    closegraph(ALL_WINDOWS);
}

TEST_F(WindowLibraryTest, ManyDrawingCallsWhileTheDisplayIsBehindAreAllShown)
{
    // The window's thread busy sending a pattern over a slow link while a
    // hundred small bars are drawn, more than its list keeps apart.
    XRelay relay(displayName());
    ASSERT_FALSE(relay.display().empty());
    setenv("DISPLAY", relay.display().c_str(), 1);
    initwindow(640, 480, "many calls", 0, 0, false, false);
    ASSERT_EQ(waituntilshown(), 1);
    Window window = findWindow(display, "many calls", 0);
    ASSERT_NE(window, 0u);
    relay.throttle(4096, std::chrono::milliseconds(20));
    setfillstyle(INTERLEAVE_FILL, GREEN);
    bar3d(0, 0, 639, 479, 0, 0);
    setfillstyle(SOLID_FILL, YELLOW);
    for (int i = 0; i < 100; ++i)
        bar(10 + (i % 10) * 60, 10 + (i / 10) * 45, 30 + (i % 10) * 60, 30 + (i / 10) * 45);
    relay.throttle(0, std::chrono::milliseconds(0));
    EXPECT_EQ(waituntilshown(), 1);
    EXPECT_TRUE(eventuallyShowsPicture(display, window, currentWindowPicture(640, 480)));
}

TEST_F(WindowLibraryTest, ADisplayThatAnswersAfterTheBoundMakesNoWindow)
{
    // Given up, the window is kept off screen: a display that answers later
    // is not shown it.
    XvfbServer late;
    ASSERT_FALSE(late.display().empty());
    late.freeze();
    setenv("DISPLAY", late.display().c_str(), 1);
    setdisplaywait(200);
    initwindow(200, 100, "answered late", 0, 0, false, false);
    ownpicture(CURRENT_WINDOW);
    EXPECT_EQ(waituntilshown(), 0);
    late.thaw();
    Display *other = XOpenDisplay(late.display().c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(findWindow(other, "answered late", 500), 0u) << "the window was made after all";
    XCloseDisplay(other);
}

TEST_F(WindowLibraryTest, AWindowStoppedWhileItsConnectionIsMadeLeavesNoThreadBehind)
{
    // A display that takes the connection and never answers its set-up:
    // closed, the window ends its thread, which was still connecting.
    XRelay relay(displayName());
    ASSERT_FALSE(relay.display().empty());
    relay.stall();
    setenv("DISPLAY", relay.display().c_str(), 1);
    setdisplaywait(300);
    initwindow(200, 100, "never set up", 0, 0, false, false);
    ownpicture(CURRENT_WINDOW);
    EXPECT_EQ(isonscreen(), 0);
    EXPECT_FALSE(windowThreadsStatus("State").empty()) << "no thread was still connecting";
    closegraph(ALL_WINDOWS);
    EXPECT_TRUE(windowThreadsStatus("State").empty()) << "a window's thread was left to itself";
}

TEST_F(WindowLibraryTest, ADisplayThatStopsAnsweringIsGivenUpWhileTheDrawingGoesOn)
{
    XvfbServer frozen;
    ASSERT_FALSE(frozen.display().empty());
    setenv("DISPLAY", frozen.display().c_str(), 1);
    initwindow(320, 200, "frozen while drawing", 0, 0, false, false);
    ASSERT_TRUE(isonscreen(CURRENT_WINDOW));
    ownpicture(CURRENT_WINDOW);
    frozen.freeze();
    // The drawing goes on and never waits for the display, which has taken
    // nothing for the bound once its connection is full: the window is
    // given up (the limit only keeps a failing run short).
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; isonscreen(CURRENT_WINDOW) && std::chrono::steady_clock::now() - start < std::chrono::seconds(30);
         ++i) {
        setfillstyle(INTERLEAVE_FILL, i % 2 ? RED : GREEN);
        bar3d(0, 0, 319, 199, 0, 0);
    }
    EXPECT_FALSE(isonscreen(CURRENT_WINDOW)) << "the frozen display was never given up";
    closegraph(ALL_WINDOWS);
    frozen.thaw();
}

TEST_F(WindowLibraryTest, KeysTypedWhileDrawingAreAllTakenInOrder)
{
    initwindow(200, 100, "typed while drawing", 0, 0, false, false);
    Window window = findWindow(display, "typed while drawing", 5000);
    ASSERT_NE(window, 0u);
    // Keys typed while the window's thread sends drawing after drawing
    // must still reach getch, in order, once the drawing stops.
    std::atomic<bool> drawing{true};
    std::thread drawer([&drawing] {
        for (int i = 0; drawing; ++i) {
            setcolor(i % 2 ? RED : BLUE);
            bar3d(10, 10, 190, 90, 0, 0);
        }
    });
    const std::vector<KeySym> keys = {XK_a, XK_b, XK_c, XK_d, XK_e, XK_f, XK_g, XK_h, XK_i, XK_j};
    for (KeySym key : keys) {
        typeKeys(display, window, {}, {key});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drawing = false;
    drawer.join();
    std::string typed;
    for (int waited = 0; waited < 5000 && typed.size() < keys.size(); waited += 10) {
        while (kbhit())
            typed += char(getch());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(typed, "abcdefghij");
}

TEST_F(WindowLibraryTest, ADisplayThatStopsReadingFailsADrawingCallNotTheProcess)
{
    XRelay relay(displayName());
    ASSERT_FALSE(relay.display().empty());
    setenv("DISPLAY", relay.display().c_str(), 1);
    initwindow(320, 200, "refused", 0, 0, false, false);
    ASSERT_TRUE(isonscreen(CURRENT_WINDOW));
    // The window's writes now fail with EPIPE: SIGPIPE would end the test
    // program.
    relay.refuseReading();
    for (int i = 0; i < 20; ++i) {
        setfillstyle(INTERLEAVE_FILL, i % 2 ? RED : GREEN);
        bar3d(0, 0, 319, 199, 0, 0);
    }
    for (int waited = 0; waited < 5000 && isonscreen(CURRENT_WINDOW); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(isonscreen(CURRENT_WINDOW)) << "the lost display went unnoticed";
    ownpicture(CURRENT_WINDOW);
}

TEST_F(WindowLibraryTest, ALargeWindowsPicturesGoInRequestsTheCoreProtocolTakes)
{
    // 2048 by 1024 pixels: a bitmap of the whole window is larger than the
    // largest core request, and is sent in parts, not with an extension
    // that costs two round trips more, and which a server may lack (this
    // one has it, as every Xvfb does: the relay sees that none is used).
    XvfbServer large({"-screen", "0", "2048x1024x24"});
    ASSERT_FALSE(large.display().empty());
    XRelay relay(large.display());
    ASSERT_FALSE(relay.display().empty());
    Display *largeDisplay = XOpenDisplay(large.display().c_str());
    ASSERT_NE(largeDisplay, nullptr);
    setenv("DISPLAY", relay.display().c_str(), 1);
    initwindow(2048, 1024, "large", 0, 0, false, false);
    Window window = findWindow(largeDisplay, "large", 5000);
    ASSERT_NE(window, 0u);
    relay.drain();
    int tripsBefore = relay.roundTrips();
    setfillstyle(INTERLEAVE_FILL, LIGHTRED);
    bar3d(0, 0, 2047, 1023, 0, 0);
    relay.drain();
    EXPECT_EQ(relay.roundTrips(), tripsBefore);
    EXPECT_EQ(waituntilshown(), 1) << "the display was lost";
    EXPECT_EQ(relay.bigRequests(), 0) << "a request longer than the core protocol takes";
    EXPECT_TRUE(eventuallyShowsPicture(largeDisplay, window, currentWindowPicture(2048, 1024)));
    closegraph(ALL_WINDOWS);
    XCloseDisplay(largeDisplay);
}

}  // namespace
