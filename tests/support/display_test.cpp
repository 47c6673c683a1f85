#include "display_test.h"

namespace {

XErrorHandler defaultErrorHandler = nullptr;

// A window of the program's can be destroyed while a test looks at the
// server's windows (a run just ended): asking after it then fails with
// BadWindow, which is no failure of the test's. Any other error ends the
// test as Xlib's own handler does.
int ignoreVanishedWindows(Display *display, XErrorEvent *error)
{
    if (error->error_code == BadWindow)
        return 0;
    return defaultErrorHandler ? defaultErrorHandler(display, error) : 0;
}

}  // namespace

XvfbServer *DisplayTest::shared = nullptr;

void DisplayTest::SetUpTestSuite()
{
    shared = new XvfbServer;
}

void DisplayTest::TearDownTestSuite()
{
    delete shared;
    shared = nullptr;
}

void DisplayTest::SetUp()
{
    ASSERT_FALSE(displayName().empty()) << "Xvfb could not be started";
    display = XOpenDisplay(displayName().c_str());
    ASSERT_NE(display, nullptr);
    XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
    if (previous != ignoreVanishedWindows)
        defaultErrorHandler = previous;
}

void DisplayTest::TearDown()
{
    if (display)
        XCloseDisplay(display);
    display = nullptr;
}

const std::string &DisplayTest::displayName()
{
    return shared->display();
}

XvfbServer &DisplayTest::server()
{
    return *shared;
}

std::unique_ptr<ScratchFolder> ProgramOnDisplayTest::folder;
std::string ProgramOnDisplayTest::directory;

void ProgramOnDisplayTest::SetUpTestSuite()
{
    DisplayTest::SetUpTestSuite();
    folder = std::make_unique<ScratchFolder>();
    folder->addExample();
    directory = folder->path();
}

void ProgramOnDisplayTest::TearDownTestSuite()
{
    folder.reset();
    DisplayTest::TearDownTestSuite();
}
