// The dialogue that obtains the data, in process: what is typed on
// standard input, what is printed, and what is read or why it is refused.
#include "ask_file.h"
#include "datafile.h"
#include "program_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Standard input holds the given text and then ends.
class TypedInput {
public:
    // Puts the whole text into a pipe and then makes the pipe's read end standard input, so code
    // that reads descriptor 0 meets the text as if typed. Nobody reads while the constructor
    // writes, so the text has to fit the pipe's buffer or the write would block.
    explicit TypedInput(const std::string &text) : saved(dup(STDIN_FILENO))
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        ssize_t written = write(ends[1], text.data(), text.size());
        (void)written;  // far below a pipe's capacity
        // With the last write end closed, a reader gets end of input after the text instead of
        // waiting for more.
        close(ends[1]);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
    }
    ~TypedInput()
    {
        // Putting the saved descriptor back also closes the pipe's read end, so text a case left
        // unread is dropped and cannot reach the next case.
        dup2(saved, STDIN_FILENO);
        close(saved);
    }

private:
    // A duplicate of the earlier standard input, taken before the pipe replaces it and owned by
    // this object.
    int saved;
};

struct Dialogue {
    const char *what;
    const char *givenName;  // on the command line, or null to be asked
    std::string typed;
    std::string content;    // of data.txt
    std::string printed;    // on standard output
    std::string refusal;    // empty when the data can be used
    // In the order read, zeros included: a 0 adds to the number of values read but to no bin.
    std::vector<int> values;
    // Only the end is compared, so what precedes it in the notice is free to vary; empty means
    // that nothing at all may be written.
    std::string noticeEnd;  // the end of what is written on standard error
    bool noCountLine = false;
};

TEST(AskFile, TheDialogueReadsTheNamedFileOrSaysWhyNot)
{
    const std::string prompt = namePrompt;
    // The name with a NUL is built with an explicit length of 10, as a plain literal would stop at
    // the NUL and lose ".txt" and the line end.
    const Dialogue cases[] = {
        {"a typed name", nullptr, "data.txt\n", "3 1 2 2", prompt, "", {1, 2, 2}, ""},
        {"a CRLF line end is not part of the name", nullptr, "data.txt\r\nk", "1 7", prompt, "", {7}, ""},
        {"the end of input ends the name", nullptr, "data.txt", "1 7", prompt, "", {7}, ""},
        {"a name on the command line is not asked for", "data.txt", "", "2 9 9", "", "", {9, 9}, ""},
        {"a name of 29 characters", nullptr, std::string(29, 'd') + "\n", "", prompt,
         "File \"" + std::string(29, 'd') + "\" cannot be found or opened!", {},
         ": \"" + std::string(29, 'd') + "\": No such file or directory\n"},
        {"a name of 30 characters is refused, not cut", nullptr, std::string(30, 'd') + "\n", "", prompt,
         "File name \"" + std::string(29, 'd') + "...\" is longer than 29 characters! "
         "A longer one can be named on the command line: ask_file_test FILE", {}, ""},
        {"a NUL in the name", nullptr, std::string("data\0.txt\n", 10), "1 1", prompt,
         "File name \"data\" is cut short by a NUL character!", {}, ""},
        {"a lone CR stays in the name, escaped when shown", nullptr, "a\rb\n", "", prompt,
         "File \"a\\rb\" cannot be found or opened!", {}, ": \"a\\rb\": No such file or directory\n"},
        {"control characters are escaped", nullptr, "\x1b[2J\x9b\n", "", prompt,
         "File \"\\033[2J\\233\" cannot be found or opened!", {},
         ": \"\\033[2J\\233\": No such file or directory\n"},
        {"no such file: the system's reason in a notice", nullptr, "missing.txt\n", "", prompt,
         "File \"missing.txt\" cannot be found or opened!", {}, ": \"missing.txt\": No such file or directory\n"},
        {"a folder", "folder", "", "", "", "File \"folder\" cannot be found or opened!", {},
         ": \"folder\": Is a directory\n"},
        {"an empty name", nullptr, "\n", "", prompt, "File \"\" cannot be found or opened!", {},
         ": \"\": No such file or directory\n"},
        {"input ends before a name", nullptr, "", "", prompt, "File \"\" cannot be found or opened!", {},
         ": \"\": No such file or directory\n"},
        {"a file that cannot be read", "/proc/self/mem", "", "", "", "File \"/proc/self/mem\" cannot be read!", {},
         ""},
        {"- on the command line is standard input", "-", "2 4 5", "", "", "", {4, 5}, ""},
        {"standard input is named so", "-", "2 4 x", "", "",
         "Standard input: value 2 of 2 on line 1, \"x\", is not a whole number!", {}, ""},
        {"a typed - is a file of that name", nullptr, "-\n", "", prompt, "File \"-\" cannot be found or opened!",
         {}, ": \"-\": No such file or directory\n"},
        {"a file the reader refuses", nullptr, "data.txt\n", "2 1 x", prompt,
         "File \"data.txt\": value 2 of 2 on line 1, \"x\", is not a whole number!", {}, ""},
        {"text after the last value: a notice", nullptr, "data.txt\n", "1 4 junk", prompt, "", {4},
         ": file \"data.txt\": what follows value 1 of 1 on line 1 is ignored\n"},
        {"text after a count of none", nullptr, "data.txt\n", "\n0 junk", prompt, "", {},
         ": file \"data.txt\": what follows the count of values on line 2 is ignored\n"},
        {"without a count line every value is read", "data.txt", "", "1 2 2 3 3 3 9 9 9 9", "", "",
         {1, 2, 2, 3, 3, 3, 9, 9, 9, 9}, "", true},
        {"values after the count: how many, and the way out", "data.txt", "", "2 1 0 0 5", "", "", {1, 0},
         ": file \"data.txt\": its count (line 1) is 2, but 2 more values follow; they are ignored. "
         "If the file has no count line, use --no-count.\n"},
        {"one value after the count", "data.txt", "", "+01 1\n2", "", "", {1},
         ": file \"data.txt\": its count (line 1) is +01, but 1 more value follows; it is ignored. "
         "If the file has no count line, use --no-count.\n"},
    };
    // The result is ignored, so a folder left by an earlier run serves as well.
    mkdir("folder", 0755);
    for (const Dialogue &c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream closes at the end of this statement, so the content is on file
        // before it is read. Each case rewrites the file, and binary mode keeps its bytes as
        // given.
        std::ofstream("data.txt", std::ios::binary | std::ios::trunc) << c.content;
        TypedInput input(c.typed);
        // The default range has known bounds, 1 to 9 with one bin each, so the nine counts exist
        // from the start and no settling is needed.
        Tally frequency{ValueRange()};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        FileRead read = readFile(frequency, c.givenName, ReadRules{c.noCountLine ? CountLine::none : CountLine::first});
        // The prompt may still sit in stdio's buffer, while the capture takes what reaches the
        // descriptor.
        std::fflush(stdout);
        std::string printed = testing::internal::GetCapturedStdout();
        std::string noticed = testing::internal::GetCapturedStderr();

        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(read.refusal, c.refusal);
        // After a refusal the counts are not checked, since values before the bad one may or may
        // not have been counted.
        if (read.refusal.empty()) {
            // Value v belongs to index v - 1. For the values 1 and 0, the first bin holds 1 and
            // the others 0, yet the count read is 2.
            std::vector<int> counts(9, 0);
            for (int value : c.values)
                if (value != 0)
                    ++counts[std::size_t(value - 1)];
            EXPECT_EQ(frequency.counts(), counts);
            EXPECT_EQ(read.count, int(c.values.size()));
        }
        // The size is compared first because the subtraction is unsigned and would wrap for a
        // notice shorter than the expected end.
        EXPECT_TRUE(noticed.size() >= c.noticeEnd.size() &&
                    noticed.compare(noticed.size() - c.noticeEnd.size(), c.noticeEnd.size(), c.noticeEnd) == 0)
            << noticed;
        // An empty end matches any text, so silence needs a check of its own.
        if (c.noticeEnd.empty()) {
            EXPECT_EQ(noticed, "");
        }
    }
}

// Reading the name must take no byte beyond its line end, so that later input is still there for
// whoever reads it next.
TEST(AskFile, WhatFollowsTheNameIsLeftOnStandardInput)
{
    std::ofstream("data.txt", std::ios::binary | std::ios::trunc) << "1 3";
    TypedInput input("data.txt\nkey");
    Tally frequency{ValueRange()};
    testing::internal::CaptureStdout();
    EXPECT_EQ(readFile(frequency, nullptr, ReadRules()).refusal, "");
    testing::internal::GetCapturedStdout();
    // Zero-filled, so the three bytes read are followed by a terminator for the string comparison.
    char rest[8] = {};
    // Reads the descriptor directly, past any stdio buffer: of the 12 bytes typed, the name and
    // its line end take 9 and leave 3. Had the dialogue read ahead, fewer would remain here.
    EXPECT_EQ(read(STDIN_FILENO, rest, sizeof rest), 3);
    EXPECT_STREQ(rest, "key");
}

}  // namespace
