// The program short of threads, descriptors or file size, each limit
// applied to the child alone: the console run goes on, the chart is kept,
// and one notice says what could not be done.
#include "child_process.h"
#include "program_text.h"
#include "scratch_folder.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Root is spared the limit on processes: that test runs as an ordinary user.
const uid_t nobody = 65534;

std::vector<std::string> limited(const std::string &limit, const std::string &program)
{
    return {"/usr/bin/prlimit", limit, program};
}

// A display is named, so that a thread is wanted for the window; the thread
// cannot start, so the display is never reached.
const Environment displayNamed{{"DISPLAY=:65535"}, {}};

TEST(Resources, NoThreadForTheWindowKeepsTheChartOffScreen)
{
    ScratchFolder folder;
    folder.addExample();
    chmod((folder / "example.txt").c_str(), 0644);
    ChildProcess program(limited("--nproc=1", folder.addProgramForAnyone()), folder.path(), displayNamed,
                         Launch{false, 0, getuid() == 0 ? nobody : 0});
    program.write("example.txt\nk");
    program.closeInput();
    EXPECT_EQ(program.wait(20000), 0) << program.err();
    EXPECT_EQ(program.out(), namePrompt + exampleReport + pauseLine);
    EXPECT_EQ(program.err(), "histogram: the window's thread could not be started: Resource temporarily unavailable; "
                             "window \"Histogram\" was drawn off screen and saved as " +
                                 folder.path() + "/Histogram.png\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "Histogram.png"));
}

TEST(Resources, NoThreadForTheWindowIsSaidWithAPictureFileToo)
{
    ScratchFolder folder;
    folder.addExample();
    chmod((folder / "example.txt").c_str(), 0644);
    std::vector<std::string> argv = limited("--nproc=1", folder.addProgramForAnyone());
    argv.insert(argv.end(), {"-o", "chart.png", "example.txt"});
    ChildProcess program(argv, folder.path(), displayNamed, Launch{false, 0, getuid() == 0 ? nobody : 0});
    program.closeInput();
    EXPECT_EQ(program.wait(20000), 0) << program.err();
    EXPECT_EQ(program.out(), exampleReport);
    EXPECT_EQ(program.err(), "histogram: the window's thread could not be started: Resource temporarily unavailable; "
                             "window \"Histogram\" was drawn off screen\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "chart.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Histogram.png"));
}

TEST(Resources, ShortOfAddressSpaceARunNeverDiesAndKeepsItsModeLines)
{
    // From where the loader cannot map the libraries to where all is well,
    // in steps: at each, the run works, or it never started.
    XvfbServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
    ScratchFolder folder;
    folder.addExample();
    const std::string modeLine = "For this run the mode is 9 which occurred 4 times.\n";
    for (const std::string &display : {std::string(), server.display()}) {
        SCOPED_TRACE(display.empty() ? "no display" : "a display");
        bool started = false;
        for (long kib = 12 * 1024; kib <= 32 * 1024; kib += 128) {
            SCOPED_TRACE(std::to_string(kib) + " KiB");
            std::vector<std::string> argv = limited("--as=" + std::to_string(kib * 1024), HISTOGRAM_PROGRAM);
            argv.insert(argv.end(), {"--no-wait", "-o", "chart.png", "example.txt"});
            RunResult result = runToEnd(argv, folder.path(), "", Environment{{"DISPLAY=" + display}, {}});
            if (result.status == 127 && !started)
                continue;  // the libraries could not be mapped: nothing ran
            started = true;
            // The X library asserts that an allocation of its own never
            // fails, and ends the process from inside a request: a limit of
            // that library, which no code of ours runs in; the table is out
            // by then. Short of memory, the C library cannot word the
            // assertion and says "Unexpected error." instead.
            bool xlibAssertion = result.status == 128 + SIGABRT &&
                                 ((result.err.find("xcb_io.c") != std::string::npos &&
                                   result.err.find("Assertion") != std::string::npos) ||
                                  result.err == "Unexpected error.\n");
            if (xlibAssertion) {
                EXPECT_NE(result.out.find("   9         4         ****\n"), std::string::npos) << result.out;
                continue;
            }
            // 2 when the picture's file, too, was short of memory.
            ASSERT_TRUE(result.status == 0 ||
                        (result.status == 2 && result.err.find("could not be saved as chart.png: out of memory") !=
                                                   std::string::npos))
                << result.status << ": " << result.err;
            EXPECT_TRUE(result.out.size() >= modeLine.size() &&
                        result.out.compare(result.out.size() - modeLine.size(), modeLine.size(), modeLine) == 0)
                << result.out;
            std::istringstream lines(result.err);
            for (std::string line; std::getline(lines, line);)
                ASSERT_EQ(line.compare(0, 11, "histogram: "), 0) << line;
        }
        EXPECT_TRUE(started) << "no limit was enough";
    }
}

TEST(Resources, AFileSizeLimitOnStandardOutputIsAFailedOutputNotAnEnd)
{
    // Standard output appends to a file already at the limit, so that the
    // picture, a new file, still fits under it.
    ScratchFolder folder;
    folder.addExample();
    folder.write("out.txt", std::string(8000, '.'));
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "exec /usr/bin/prlimit --fsize=8000 '" + std::string(HISTOGRAM_PROGRAM) +
                                         "' >>out.txt"};
    RunResult result = runToEnd(argv, folder.path(), "example.txt\nk", Environment{{"DISPLAY=:4093"}, {}});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("histogram: standard output could not be written: File too large\n"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("saved as " + folder.path() + "/Histogram.png\n"), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::exists(folder / "Histogram.png"));
}

TEST(Resources, APictureFileThatOutgrowsTheFileSizeLimitLeavesTheOldFileAndNoOther)
{
    // Over an old file, and as a new one: the old one as it was, no partial
    // file, no other.
    for (bool old : {true, false}) {
        SCOPED_TRACE(old ? "an old picture" : "a new file");
        ScratchFolder folder;
        folder.addExample();
        if (old)
            folder.write("chart.png", "the old picture");
        std::vector<std::string> argv = limited("--fsize=1000", HISTOGRAM_PROGRAM);
        argv.insert(argv.end(), {"-o", "chart.png", "example.txt"});
        RunResult result = runToEnd(argv, folder.path(), "k", Environment{{}, {"DISPLAY"}});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, exampleReport);
        EXPECT_EQ(result.err, "histogram: window \"Histogram\" could not be saved as chart.png: File too large\n");
        if (old) {
            EXPECT_EQ(folder.read("chart.png"), "the old picture");
        }
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, old ? (std::vector<std::string>{"chart.png", "example.txt"})
                             : std::vector<std::string>{"example.txt"})
            << "a partial file was left";
    }
}

TEST(Resources, FewDescriptorsSayThatKeysInTheWindowAreNotSeen)
{
    XvfbServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
    ScratchFolder folder;
    folder.addExample();
    ChildProcess program(limited("--nofile=5", HISTOGRAM_PROGRAM), folder.path(),
                         Environment{{"DISPLAY=" + server.display()}, {}});
    program.write("example.txt\n");
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.err();
    program.write("k");
    EXPECT_EQ(program.wait(10000), 0);
    EXPECT_EQ(program.out(), namePrompt + exampleReport + pauseLine);
    // (Short of descriptors, the face's file may not open either, which
    // has its own notice.)
    EXPECT_NE(program.err().find("histogram: keys typed in a window cannot end a wait for the console's keys (Too "
                                 "many open files); use the console\n"),
              std::string::npos)
        << program.err();
    // Every line is the program's own: fontconfig, which would want files
    // of its own, is not asked for a face that is there but cannot open.
    std::istringstream lines(program.err());
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.compare(0, 11, "histogram: "), 0) << line;
}

TEST(Resources, ALongLiveStreamRunsInTheAddressSpaceOfAShortOne)
{
    // Twenty million values through a pipe, the last 100,000 kept, under a
    // limit on the address space that a thousand values need.
    ScratchFolder folder;
    const std::string limit = "--as=" + std::to_string(16 * 1024 * 1024);
    for (const char *values : {"1000", "20000000"}) {
        SCOPED_TRACE(values);
        RunResult result =
            runToEnd({"/bin/sh", "-c",
                      std::string("yes 7 | head -n ") + values + " | exec /usr/bin/prlimit " + limit + " '" +
                          HISTOGRAM_PROGRAM + "' -n -r 0:999 --live --last 100000 --no-wait -o chart.png -"},
                     folder.path(), "", Environment{{"LC_ALL=C"}, {"DISPLAY"}}, 120000);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("For this run the mode is 0-49 which occurred " +
                                  std::to_string(std::min(std::stol(values), 100000L)) + " times.\n"),
                  std::string::npos)
            << result.out.substr(result.out.size() > 200 ? result.out.size() - 200 : 0);
    }
}

}  // namespace
