// Which libraries a run loads: only those it uses, each when it first
// needs it, and one that cannot be loaded is said once while the run goes on.
#include "display_test.h"
#include "program_text.h"
#include "scratch_folder.h"
#include "terminal_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using LibraryLoadingTest = ProgramOnDisplayTest;

// Which of the libraries loaded on demand a running program has mapped,
// and how many window threads it runs.
struct Loaded {
    bool editor = false, fontconfig = false;
    int windowThreads = 0;
    bool xlib = false;  // never: the window speaks to its display through libxcb alone
};

Loaded loadedBy(pid_t pid)
{
    Loaded loaded;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        loaded.xlib = loaded.xlib || line.find("/libX11.so") != std::string::npos;
        loaded.editor = loaded.editor || line.find("/libedit.so") != std::string::npos;
        loaded.fontconfig = loaded.fontconfig || line.find("/libfontconfig.so") != std::string::npos;
    }
    for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        loaded.windowThreads += name == "bgi window";
    }
    return loaded;
}

TEST_F(LibraryLoadingTest, ARunLoadsOnlyTheLibrariesItUses)
{
    struct Case {
        const char *what;
        bool onDisplay;
        bool givenFile;      // otherwise the name is typed
        const char *locale;  // for LC_ALL; none set when null
        Loaded expected;
    };
    const Case cases[] = {
        {"the name typed, no display", false, false, nullptr, {true, false, 0}},
        {"the name typed where the editor does not serve", false, false, "LC_ALL=no_SUCH.locale",
         {false, false, 0}},
        {"the file given, no display", false, true, nullptr, {false, false, 0}},
        {"the file given, on a display", true, true, nullptr, {false, false, 1}},
    };
    for (const Case &run : cases) {
        SCOPED_TRACE(run.what);
        std::vector<std::string> arguments;
        if (run.givenFile)
            arguments.push_back("example.txt");
        std::vector<std::string> set;
        if (run.locale)
            set.push_back(run.locale);
        TerminalProgram program(directory, run.onDisplay ? displayName() : "", 0, arguments, set);
        if (!run.givenFile) {
            ASSERT_TRUE(program.waitForOutput(namePrompt, 10000)) << program.out();
            if (run.expected.editor) {
                ASSERT_TRUE(promptReady(program)) << program.out();
            }
            program.write("example.txt\n");
        }
        ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.out();
        Loaded loaded = loadedBy(program.pid());
        EXPECT_FALSE(loaded.xlib);
        EXPECT_EQ(loaded.editor, run.expected.editor);
        EXPECT_EQ(loaded.fontconfig, run.expected.fontconfig);
        EXPECT_EQ(loaded.windowThreads, run.expected.windowThreads);
        program.write("k");
        EXPECT_EQ(program.wait(5000), 0);
        std::remove((directory + "/Histogram.png").c_str());
    }
}

TEST_F(LibraryLoadingTest, ALibraryThatCannotBeLoadedIsSaidOnceAndTheRunGoesOn)
{
    // The editor stands in a folder searched first, as a file that is no
    // library: the name is typed at the terminal's own line editing, which
    // is said in one notice.
    ScratchFolder broken;
    std::ofstream(broken / "libedit.so.2") << std::string(4096, '#');
    TerminalProgram program(directory, displayName(), 0, {}, {"LD_LIBRARY_PATH=" + broken.path()});
    ASSERT_TRUE(program.waitForOutput(namePrompt, 10000)) << program.out();
    EXPECT_TRUE(program.terminalModes().c_lflag & ICANON) << "the editor serves";
    program.write("example.txt\n");
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.out();
    program.write("k");
    EXPECT_EQ(program.wait(5000), 0);
    // The loader's own words for the file stand between the parentheses.
    auto literal = [](std::string text) {
        text = std::regex_replace(text, std::regex("\r?\n"), "\r\n");
        return std::regex_replace(text, std::regex(R"([.*+?^$()\[\]{}|\\])"), R"(\$&)");
    };
    const std::string loaderWords = ": [^()]+\\)";
    const std::string expected =
        literal("histogram: the line editor cannot be loaded (" + broken.path() + "/libedit.so.2") + loaderWords +
        literal("; the name is typed without it\n" + namePrompt + "example.txt\n" + exampleReport + pausePrompt + "\n");
    EXPECT_TRUE(std::regex_match(program.out(), std::regex(expected))) << program.out();
}

}  // namespace
