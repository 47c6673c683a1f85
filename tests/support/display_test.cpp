#include "display_test.h"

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
