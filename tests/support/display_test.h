// Test suites that share one private X server: it is started before the
// suite's first test and ended after its last, and each test gets a
// connection of its own to it.
#ifndef TESTS_DISPLAY_TEST_H
#define TESTS_DISPLAY_TEST_H

#include "scratch_folder.h"
#include "xvfb.h"

// Before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>

class DisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The shared server's display name, such as ":5".
    static const std::string &displayName();
    static XvfbServer &server();

    Display *display = nullptr;  // this test's connection

private:
    static XvfbServer *shared;
};

// Suites that run the program on the shared server, in a scratch folder
// that holds the worked example as example.txt.
class ProgramOnDisplayTest : public DisplayTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static std::unique_ptr<ScratchFolder> folder;
    static std::string directory;  // the folder's path
};

#endif
