// The built program run as a process: its console text byte for byte, its
// exit status, and how it treats good and bad data files.
#include "child_process.h"
#include "process_state.h"
#include "program_text.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The table and mode lines of "2 4 4": two fours.
const std::string twoFours = tableHeader +
                             "   1         0         \n"
                             "   2         0         \n"
                             "   3         0         \n"
                             "   4         2         **\n"
                             "   5         0         \n"
                             "   6         0         \n"
                             "   7         0         \n"
                             "   8         0         \n"
                             "   9         0         \n"
                             "The mode is the most frequent value.\n"
                             "For this run the mode is 4 which occurred 2 times.\n";

// A second name for the same string, so no copy is made. Expected console text is put together in
// the order the run prints it: prompt, then report or refusal, then pauseLine.
const std::string &prompt = namePrompt;

// One scratch folder serves the whole suite, so files written by one test are still there for the
// next. A test must therefore write each file it reads itself and not count on a name being absent
// unless no other test uses it.
class ProgramTest : public ::testing::Test {
protected:
    // Static because the suite-wide set-up and tear-down are static functions that run outside any
    // test object. A pointer lets the folder be made when the suite starts, not when the program
    // loads.
    static std::unique_ptr<ScratchFolder> folder;

    static void SetUpTestSuite() { folder = std::make_unique<ScratchFolder>(); }
    // Destroys the folder object as soon as the suite's last test is done, instead of leaving it
    // to the end of the process.
    static void TearDownTestSuite() { folder.reset(); }

    // Takes a name relative to the scratch folder, which is also the program's working folder in
    // run(), so the same bare name can be typed at the prompt.
    static void writeFile(const std::string &name, const std::string &content) { folder->write(name, content); }

    // Runs the program off screen with the given console input, in the C
    // locale unless another is given.
    static RunResult run(const std::string &input, const std::string &locale = "C")
    {
        // The first list of Environment sets variables as NAME=value, the second names those to
        // take away. LC_ALL is set in every run made here because the length check on a typed name
        // depends on the locale. The input ends after the given text, so a pause meets the end of
        // input and does not hang.
        return runToEnd({HISTOGRAM_PROGRAM}, folder->path(), input, Environment{{"LC_ALL=" + locale}, {"DISPLAY"}});
    }
};

// Null until SetUpTestSuite has run and again after TearDownTestSuite, so it may be used only from
// within the suite's tests.
std::unique_ptr<ScratchFolder> ProgramTest::folder;

// Compares all of both streams, so one stray byte, an extra notice or a missing line end fails the
// test.
TEST_F(ProgramTest, WorkedExamplePrintsTheExactConsoleText)
{
    folder->addExample();
    RunResult result = run("example.txt\n");
    EXPECT_EQ(result.out, prompt + exampleReport + pauseLine);
    EXPECT_EQ(result.status, 0);
    // Without a display or a terminal the table is the run's output: no
    // picture, and nothing said of it.
    EXPECT_EQ(result.err, "");
}

// One accepted data file and all that the run should print for it; content is the raw text of the
// file, with its own line ends.
struct GoodFile {
    const char *what;
    std::string content;
    std::string report;   // the table and the mode lines
    std::string notices;  // on standard error, before the one about the picture kept off screen
};

TEST_F(ProgramTest, GoodFilesGiveTheirTableAndMode)
{
    // The first line is the count, 150, and the loop adds exactly that many values, so nothing is
    // left over to cause a notice about ignored text.
    std::string allFives = "150\n";
    for (int i = 0; i < 150; ++i)
        allFives += "5\n";
    // The common tail of the notices about zeros. It carries its own line end, so a second notice
    // can be joined straight on.
    const std::string zeros = "which the table and the chart leave out\n";
    // The first number of each content is N, not a value. In "7 7 7 7 2 2 2 0" N is 7 and the
    // values are 7 7 7 2 2 2 0: three sevens, three twos and one zero. The tie goes to 2, and the
    // zero gets a notice but no row. In "3 1 1 2 junk 99 -7" reading stops after 1 1 2, so neither
    // the word nor the values out of range are refused.
    const GoodFile files[] = {
        {"values spread over lines, tabs and CRLF", "10\r\n1\n2 2\n3\t3 3\r\n9 9\n\n9\n9", exampleReport,
        ""},
        {"values after the N-th are ignored, whatever they are", "3 1 1 2 junk 99 -7", tableHeader +
         "   1         2         **\n"
         "   2         1         *\n"
         "   3         0         \n"
         "   4         0         \n"
         "   5         0         \n"
         "   6         0         \n"
         "   7         0         \n"
         "   8         0         \n"
         "   9         0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 1 which occurred 2 times.\n",
        "histogram: file \"good.txt\": what follows value 3 of 3 on line 1 is ignored\n"},
        {"a tie goes to the smaller value, with a notice", "7 7 7 7 2 2 2 0", tableHeader +
         "   1         0         \n"
         "   2         3         ***\n"
         "   3         0         \n"
         "   4         0         \n"
         "   5         0         \n"
         "   6         0         \n"
         "   7         3         ***\n"
         "   8         0         \n"
         "   9         0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 2 which occurred 3 times.\n",
        "histogram: file \"good.txt\": 1 of its 7 values is 0, " + zeros +
             "histogram: file \"good.txt\": the values 2 and 7 each occur 3 times; the smallest is reported as the "
             "mode\n"},
        {"five values once each", "5 5 4 3 2 1", tableHeader +
         "   1         1         *\n"
         "   2         1         *\n"
         "   3         1         *\n"
         "   4         1         *\n"
         "   5         1         *\n"
         "   6         0         \n"
         "   7         0         \n"
         "   8         0         \n"
         "   9         0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 1 which occurred 1 times.\n",
        "histogram: file \"good.txt\": the values 1, 2, 3, 4 and 5 each occur 1 time; the smallest is reported as "
         "the mode\n"},
        {"150 equal values fill the store; counts of 100 or more fit", allFives, tableHeader +
         "   1         0         \n"
         "   2         0         \n"
         "   3         0         \n"
         "   4         0         \n"
         "   5       150         ******************************************************************************************************************************************************\n"
         "   6         0         \n"
         "   7         0         \n"
         "   8         0         \n"
         "   9         0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 5 which occurred 150 times.\n",
        ""},
        {"N of 0", "0\n", tableHeader +
         "   1         0         \n"
         "   2         0         \n"
         "   3         0         \n"
         "   4         0         \n"
         "   5         0         \n"
         "   6         0         \n"
         "   7         0         \n"
         "   8         0         \n"
         "   9         0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 0 which occurred 0 times.\n",
        ""},
        {"a negative N reads nothing", "-4\n1 2 3 4", tableHeader +
         "   1         0         \n"
         "   2         0         \n"
         "   3         0         \n"
         "   4         0         \n"
         "   5         0         \n"
         "   6         0         \n"
         "   7         0         \n"
         "   8         0         \n"
         "   9         0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 0 which occurred 0 times.\n",
        "histogram: file \"good.txt\": its count (line 1) is -4, but 4 more values follow; they are ignored. "
         "If the file has no count line, use --no-count.\n"},
        {"zeros are counted nowhere that shows", "7 0 0 +0 -0 0 00 0", tableHeader +
         "   1         0         \n"
         "   2         0         \n"
         "   3         0         \n"
         "   4         0         \n"
         "   5         0         \n"
         "   6         0         \n"
         "   7         0         \n"
         "   8         0         \n"
         "   9         0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 0 which occurred 0 times.\n",
        "histogram: file \"good.txt\": 7 of its 7 values are 0, " + zeros},
        {"signs and leading zeros as %d reads them", "3 +1 007 -0", tableHeader +
         "   1         1         *\n"
         "   2         0         \n"
         "   3         0         \n"
         "   4         0         \n"
         "   5         0         \n"
         "   6         0         \n"
         "   7         1         *\n"
         "   8         0         \n"
         "   9         0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 1 which occurred 1 times.\n",
        "histogram: file \"good.txt\": 1 of its 3 values is 0, " + zeros +
             "histogram: file \"good.txt\": the values 1 and 7 each occur 1 time; the smallest is reported as the "
             "mode\n"},
    };
    // Each case overwrites the same good.txt, so the expected notices can all name one file. The
    // trace tells which case failed, since the name does not.
    for (const GoodFile &file : files) {
        SCOPED_TRACE(file.what);
        writeFile("good.txt", file.content);
        RunResult result = run("good.txt\n");
        EXPECT_EQ(result.out, prompt + file.report + pauseLine);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, file.notices);
    }
}

// One input that must be refused. nameLine is all that the program gets on standard input, line
// end included; an empty one means the input ends before a name is typed.
struct BadInput {
    const char *what;
    std::string nameLine;
    // Written before each case, also where the name typed is another file's and the content plays
    // no part.
    std::string content;  // written to bad.txt
    bool systemReason;    // a notice on standard error gives the system's reason
};

// Each refusal's words are the reader's and the dialogue's to test; here,
// what the program does with one: a line of its own, the pause, status 1.
TEST_F(ProgramTest, BadInputGetsOneLineThePauseAndStatusOne)
{
    // A folder inside the scratch folder, for the case that types the name of something that
    // exists but is no data file.
    mkdir((*folder / "folder").c_str(), 0755);
    // Thirty characters is one more than the 29 allowed. The name with a NUL is built with its
    // length, 9 bytes, because a plain literal would end at the NUL and lose ".txt" and the line
    // end. /proc/self/mem can be opened, but reading it from the start fails, which reaches the
    // refusal for a read error and not the one for opening.
    const BadInput cases[] = {
        {"no such file", "missing.txt\n", "", true},
        {"input ends before a name", "", "", true},
        {"a folder", "folder\n", "", true},
        {"a name of 30 characters", std::string(30, 'n') + "\n", "", false},
        {"a value of 10", "bad.txt\n", "2\n1\n\n10", false},
        {"a name holding a NUL byte", std::string("bad\0.txt\n", 9), "", false},
        {"a file that cannot be read", "/proc/self/mem\n", "", false},
    };
    for (const BadInput &bad : cases) {
        SCOPED_TRACE(bad.what);
        writeFile("bad.txt", bad.content);
        RunResult result = run(bad.nameLine);
        // Must come first: the lengths below are unsigned, so with shorter output the subtraction
        // would wrap round and the comparison at the end would throw instead of failing with a
        // message.
        ASSERT_GE(result.out.size(), prompt.size() + pauseLine.size());
        EXPECT_EQ(result.out.compare(0, prompt.size(), prompt), 0) << result.out;
        // What is left once the prompt is cut from the front and the pause line from the back, so
        // the refusal can be checked without knowing its words.
        const std::string refusal =
            result.out.substr(prompt.size(), result.out.size() - prompt.size() - pauseLine.size());
        EXPECT_EQ(refusal.compare(0, 4, "File"), 0) << result.out;
        // The first line end must also be the last character, which makes it exactly one line. For
        // an empty refusal both sides would be npos and match; the check for "File" before it is
        // what catches that.
        EXPECT_EQ(refusal.find('\n'), refusal.size() - 1) << "not one line: " << result.out;
        EXPECT_EQ(result.out.compare(result.out.size() - pauseLine.size(), pauseLine.size(), pauseLine), 0);
        EXPECT_EQ(result.status, 1);
        // Refused before any window was opened: no other notice.
        if (bad.systemReason) {
            // Eleven is the length of "histogram: ". This check also catches an empty standard
            // error, for which the line-end check after it would compare npos with npos.
            EXPECT_EQ(result.err.compare(0, 11, "histogram: "), 0) << result.err;
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        } else {
            EXPECT_EQ(result.err, "");
        }
    }
}

// The limit of 29 applies to characters, not bytes, so the same name can be accepted in one locale
// and refused in another.
TEST_F(ProgramTest, ANameIsCountedInTheLocalesCharacters)
{
    const std::string accented = repeat("\xc3\xa9", 19);  // 19 characters, 38 bytes
    writeFile(accented, "2 4 4");
    // The accented name is 19 characters in C.UTF-8 and passes, but in C every byte counts as one,
    // and 38 is over 29. The shortened form then holds 14 letters, 28 bytes, because a 29th byte
    // would be half a letter. In C.UTF-8 the name of 30 letters is cut after 29. A locale that
    // does not exist gives the same result as C.
    struct Case {
        const char *locale;
        std::string name, out;
    } cases[] = {
        {"C.UTF-8", accented, twoFours},
        {"C.UTF-8", repeat("\xc3\xa9", 30),
         "File name \"" + repeat("\xc3\xa9", 29) + "...\" is longer than 29 characters!" + longNameHint + "\n"},
        {"C", accented, "File name \"" + repeat("\xc3\xa9", 14) + "...\" is longer than 29 characters!" + longNameHint + "\n"},
        {"no-such-locale", accented,
         "File name \"" + repeat("\xc3\xa9", 14) + "...\" is longer than 29 characters!" + longNameHint + "\n"},
    };
    for (const Case &c : cases) {
        // The trace gives the locale and the byte count, which together tell the cases apart
        // without printing the long names.
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.name.size()) + " bytes");
        EXPECT_EQ(run(c.name + "\n", c.locale).out, prompt + c.out + pauseLine);
    }
}

TEST_F(ProgramTest, OnlyANamePastAsciiHasTheLocaleLoaded)
{
    // Loading the locale is a good part of a short run: a name typed
    // through a pipe needs it only when some byte of it is past ASCII.
    const std::string accented = "donn\xc3\xa9" "es.txt";
    // Both names lead to a readable file, so the two runs differ in the name's bytes and not in
    // success or failure.
    writeFile(accented, "2 4 4");
    folder->addExample();
    struct Case {
        std::string name;
        bool loaded;
    } cases[] = {{"example.txt", false}, {accented, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that is no success, so the check below cannot pass unless the call
        // fills it in.
        int status = -1;
        // The "k" after the line end answers the pause. The locale is C.UTF-8 in both cases, so a
        // difference in the files opened comes from the name alone.
        std::vector<std::string> opened = pathsOpenedBy({HISTOGRAM_PROGRAM}, folder->path(), c.name + "\nk",
                                                        Environment{{"LC_ALL=C.UTF-8"}, {"DISPLAY"}},
                                                        *folder / "trace", status);
        EXPECT_EQ(status, 0);
        // rfind with position 0 can match only at the start, so this asks whether the path begins
        // with the locale folder. The alias file is the other path that counts as a sign of the
        // locale being looked up.
        bool loaded = std::any_of(opened.begin(), opened.end(), [](const std::string &path) {
            return path.rfind("/usr/lib/locale/", 0) == 0 || path == "/usr/share/locale/locale.alias";
        });
        EXPECT_EQ(loaded, c.loaded);
    }
}

// Blanks at either end belong to the name; only the line end, LF or CRLF, or the end of input
// closes it.
TEST_F(ProgramTest, FileNamesAreUsedExactlyAsTyped)
{
    const std::string data = "2 4 4";
    const std::string expected = prompt + twoFours + pauseLine;

    // The file's real name begins and ends with a blank, so a program that trimmed its input would
    // look for another file and fail.
    writeFile(" blanks inside and out ", data);
    EXPECT_EQ(run(" blanks inside and out \n").out, expected);
    EXPECT_EQ(run(" blanks inside and out \r\n").out, expected) << "a CRLF line end is not part of the name";
    EXPECT_EQ(run(" blanks inside and out ").out, expected) << "the end of input ends the name";
    // The same name without its outer blanks is a different file that does not exist, so it must
    // be refused.
    EXPECT_EQ(run("blanks inside and out\n").out,
              prompt + "File \"blanks inside and out\" cannot be found or opened!\n" + pauseLine)
        << "names are never trimmed";

    // Exactly at the limit: 29 characters are accepted, while the bad-input test has 30 refused.
    const std::string longest(29, 'x');
    writeFile(longest, data);
    RunResult result = run(longest + "\n");
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.status, 0);
}

// Root may read and write anything, so some tests run the program as an
// ordinary user.
const uid_t nobody = 65534;

TEST_F(ProgramTest, AFileNamedOnTheCommandLineIsReadWithoutAPrompt)
{
    folder->addExample();
    // No terminal and no window on screen: nobody to answer, so no pause.
    RunResult result = runToEnd({HISTOGRAM_PROGRAM, "example.txt"}, folder->path(), "k", Environment{{}, {"DISPLAY"}});
    // Neither prompt nor pauseLine is expected here: the report is the whole output when the file
    // comes from the command line.
    EXPECT_EQ(result.out, exampleReport);
    EXPECT_EQ(result.status, 0);
    // Of any length, and after "--" even when it looks like an option.
    const std::string longName = "-" + std::string(40, 'n') + ".txt";
    // The name is 45 characters, well past the 29 allowed at the prompt, and starts with a dash.
    // Status 0 below shows that neither stops it after "--".
    writeFile(longName, "2 4 4");
    result = runToEnd({HISTOGRAM_PROGRAM, "--", longName}, folder->path(), "k", Environment{{}, {"DISPLAY"}});
    EXPECT_EQ(result.status, 0) << result.out;
}

// Help and version answer on standard output with status 0; misuse leaves standard output empty,
// explains itself on standard error and ends with 2, apart from the 1 given for refused data.
TEST_F(ProgramTest, OptionsAndMisuseAnswerAsUnixToolsDo)
{
    // Compared exactly, so a new or renamed option must be entered here too. The messages about a
    // picture's format do not end with it.
    const std::string usage =
        "usage: histogram [--help] [--version] [-n] [-c COLUMN] [--by COLUMN] [--separator SEP] [--decimal-comma] [-r LO:HI|auto] [-b WIDTH] [--breaks EDGES] [--outside refuse|drop|show] [--style screen|report] [--size WxH] [--log] [--percent] [--ymax N] [--stats] [--xlabel TEXT] [--ylabel TEXT] [--label NAME]... [--live] [--last N] [-o PICTURE] [--format png|svg|pdf] [-t TITLE] [--no-wait] "
        "[FILE]...\n";
    const std::string notPng = "histogram: the picture is written as PNG, so ";
    // outStart is only the beginning of standard output, as the help goes on after it, while err
    // is the whole of standard error. The files named need not exist: the arguments are judged
    // before any file is opened, so no case reports a missing one. "1" to "8" are eight file
    // names, which makes "9.txt" the one too many.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string outStart, err;
    } cases[] = {
        {{"--help"}, 0, "Usage: histogram [OPTION]... [FILE]...\n", ""},
        {{"-h"}, 0, "Usage: histogram [OPTION]... [FILE]...\n", ""},
        {{"--version"}, 0, "histogram 1.0\n", ""},
        {{"--colour"}, 2, "", "histogram: unknown option \"--colour\"; " + usage},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9.txt"}, 2, "",
         "histogram: 8 files at the most, not also \"9.txt\"; " + usage},
        {{"-", "a.txt", "-"}, 2, "", "histogram: standard input (-) is named twice; " + usage},
        {{"--label", "A", "a.txt", "b.txt"}, 2, "", "histogram: 1 --label for 2 data sets: one for each; " + usage},
        {{"--\x1b[2J\x9b"}, 2, "", "histogram: unknown option \"--\\033[2J\\233\"; " + usage},
        {{"a.txt", "-o"}, 2, "", "histogram: option \"-o\" needs the name of a file; " + usage},
        {{"--output"}, 2, "", "histogram: option \"--output\" needs the name of a file; " + usage},
        {{"-o", "", "a.txt"}, 2, "", "histogram: the picture's file name is empty; " + usage},
        {{"--output=", "a.txt"}, 2, "", "histogram: the picture's file name is empty; " + usage},
        {{"--no-counts"}, 2, "", "histogram: unknown option \"--no-counts\"; " + usage},
        {{"a.txt", "--title"}, 2, "", "histogram: option \"--title\" needs a title; " + usage},
        {{"-o", "chart.jpg", "a.txt"}, 2, "",
         notPng + "\"chart.jpg\" would hold PNG data under the name of another format (.jpg); use a name ending "
                  "in .png\n"},
        {{"--output=Chart.TIFF", "a.txt"}, 2, "",
         notPng + "\"Chart.TIFF\" would hold PNG data under the name of another format (.TIFF); use a name ending "
                  "in .png\n"},
        {{"-o", "chart.svgz", "a.txt"}, 2, "",
         notPng + "\"chart.svgz\" would hold PNG data under the name of another format (.svgz); use a name ending "
                  "in .png\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        // The program's path goes first as its argument zero; the case's own arguments follow in
        // order.
        std::vector<std::string> argv = {HISTOGRAM_PROGRAM};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        RunResult result = runToEnd(argv, folder->path(), "", Environment{{}, {"DISPLAY"}});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out.compare(0, c.outStart.size(), c.outStart), 0) << result.out;
        // An empty start matches any output, so the cases that expect none need this second check.
        if (c.outStart.empty()) {
            EXPECT_EQ(result.out, "");
        }
        EXPECT_EQ(result.err, c.err);
    }
}

// A typed name is echoed in the refusal, so control characters in it could otherwise act on the
// terminal.
TEST_F(ProgramTest, ControlCharactersInANameAreShownEscaped)
{
    // Bytes with no short form are shown as three octal digits: 0x1b is 033 and 0x9b is 233. The
    // second case is a lone control byte, the third the same character in its two-byte UTF-8 form.
    // Printable accented letters and a lone 0xa0 are kept. Literals are split before "2J" because
    // a hex escape would swallow the 2 as another digit. The carriage return in the first name is
    // not at its end, so it is not taken for part of a CRLF.
    struct Case {
        std::string name, shown;
    } cases[] = {
        {"\x1b[31mred\tname\r\x7f", "\\033[31mred\\tname\\r\\177"},
        {"8-bit CSI \x9b" "2J", "8-bit CSI \\233" "2J"},
        {"U+009B \xc2\x9b" "2J", "U+009B \\302\\233" "2J"},
        {"kept: \xc3\xa9 \xa0", "kept: \xc3\xa9 \xa0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        RunResult result = run(c.name + "\n");
        EXPECT_EQ(result.out, prompt + "File \"" + c.shown + "\" cannot be found or opened!\n" + pauseLine);
        EXPECT_EQ(result.status, 1);
    }
}

// Both names have a path component longer than the file system allows, so opening fails with the
// system's own reason, which must still follow the quoted name.
TEST_F(ProgramTest, ALongNameIsShortenedButTheReasonStays)
{
    // 701 characters are shown whole. Of the second name the slash and 999 letters remain, 1999
    // bytes, followed by dots, and no two-byte letter is cut in half.
    struct Case {
        std::string name, shown;
    } cases[] = {
        {"/" + std::string(700, 'p'), "/" + std::string(700, 'p')},
        {"/" + repeat("\xc3\xa9", 1200), "/" + repeat("\xc3\xa9", 999) + "..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.size());
        RunResult result = runToEnd({HISTOGRAM_PROGRAM, c.name}, folder->path(), "k", Environment{{}, {"DISPLAY"}});
        // With the name given on the command line the refusal goes to standard error, after the
        // system's reason, and there is neither prompt nor pause.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "histogram: \"" + c.shown + "\": File name too long\nhistogram: file \"" + c.shown +
                                  "\" cannot be found or opened!\n");
        EXPECT_EQ(result.status, 1);
    }
}

TEST_F(ProgramTest, StringsFromOutsideAreEscapedInNotices)
{
    folder->addExample();
    RunResult result = runToEnd({HISTOGRAM_PROGRAM, "example.txt"}, folder->path(), "k",
                                Environment{{"DISPLAY=:\x1b[31m4093"}, {}});
    // Only the start is compared; what follows the semicolon tells what became of the window and
    // is left to other tests.
    const std::string start = "histogram: cannot open display \":\\033[31m4093\";";
    EXPECT_EQ(result.err.compare(0, start.size(), start), 0) << result.err;

    // The folder becomes the working folder of the next run, so its escape sequence ends up in the
    // path of the saved picture.
    const std::string odd = *folder / "odd\x1b[2Jfolder";
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    // The program looks up "example.txt" in its working folder, so the data has to be there too.
    std::filesystem::copy_file(*folder / "example.txt", odd + "/example.txt");
    result = runToEnd({HISTOGRAM_PROGRAM, "example.txt"}, odd, "k", Environment{{"DISPLAY=:4093"}, {}});
    EXPECT_NE(result.err.find("saved as " + folder->path() + "/odd\\033[2Jfolder/Histogram.png\n"), std::string::npos)
        << result.err;
    // Checked over the whole of standard error, so a raw escape in any notice fails, not just in
    // the one about the saved picture.
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
}

TEST_F(ProgramTest, NoWaitWithATypedNameThatIsRefusedDoesNotPause)
{
    // The name typed, then a byte that a pause would take and leave unread.
    RunResult result = runToEnd({HISTOGRAM_PROGRAM, "--no-wait"}, folder->path(), "no such file.txt\nk",
                                Environment{{"LC_ALL=C"}, {"DISPLAY"}});
    EXPECT_EQ(result.status, 1);
    // The missing pauseLine is the point: the output ends with the refusal.
    EXPECT_EQ(result.out, prompt + "File \"no such file.txt\" cannot be found or opened!\n");
}

TEST_F(ProgramTest, AWaitForTheDisplayThatIsNoNumberIsSaidAndTheUsualOneKept)
{
    folder->addExample();
    // 0 and 600001 lie just outside the range of 1 to 600000. "1e3" begins with a digit but is not
    // one as a whole, so it must be refused and not read as 1 or 1000.
    for (const char *wait : {"abc", "0", "600001", "-5", "1e3"}) {
        SCOPED_TRACE(wait);
        RunResult result = runToEnd({HISTOGRAM_PROGRAM, "--no-wait", "example.txt"}, folder->path(), "",
                                    Environment{{std::string("HISTOGRAM_DISPLAY_WAIT=") + wait}, {"DISPLAY"}});
        // A bad setting costs a notice, not the run: the report and the status stay those of a
        // good run.
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, exampleReport);
        EXPECT_EQ(result.err, std::string("histogram: HISTOGRAM_DISPLAY_WAIT=\"") + wait +
                                  "\" is no number of milliseconds from 1 to 600000; the usual wait is kept\n");
    }
}

TEST_F(ProgramTest, TextAfterTheLastValueIsIgnoredWithANotice)
{
    writeFile("good.txt", "2\n4 4,");
    RunResult result = run("good.txt\n");
    EXPECT_EQ(result.out, prompt + twoFours + pauseLine);
    EXPECT_EQ(result.status, 0);
    const std::string notice = "histogram: file \"good.txt\": what follows value 2 of 2 on line 2 is ignored\n";
    EXPECT_EQ(result.err.compare(0, notice.size(), notice), 0) << result.err;
}

TEST_F(ProgramTest, AFileWithoutReadAccessCannotBeOpened)
{
    writeFile("locked.txt", "2 1 1");
    // Takes away every permission, the owner's included, so an ordinary user cannot open the file
    // even when it is their own.
    ASSERT_EQ(chmod((*folder / "locked.txt").c_str(), 0), 0);
    // Permission bits do not stop root, so when the tests run as root the program is started as
    // user 65534; otherwise 0 is passed, as there is no need to change user.
    ChildProcess process({folder->addProgramForAnyone()}, folder->path(), Environment{{}, {"DISPLAY"}},
                         Launch{false, 0, getuid() == 0 ? nobody : 0});
    process.write("locked.txt\n");
    // After the name the input ends, which is what lets the pause finish without a key.
    process.closeInput();
    EXPECT_EQ(process.wait(10000), 1);
    EXPECT_EQ(process.out(), prompt + "File \"locked.txt\" cannot be found or opened!\n" + pauseLine);
    EXPECT_EQ(process.err(), "histogram: \"locked.txt\": Permission denied\n");
}

TEST_F(ProgramTest, APictureSavedFromTheRootFolderNamesItsPathOnce)
{
    // An ordinary user cannot write in "/": the notice names what was tried.
    char data[] = "/tmp/histogram-root-XXXXXX";  // a name short enough to type
    // mkstemp puts its random letters in place of the six X's in the array. The full path is 26
    // characters, within the 29 that may be typed.
    int fd = mkstemp(data);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "2 1 1", 5), 5);
    close(fd);
    // mkstemp makes the file readable by its owner alone, and the program may run as another user.
    ASSERT_EQ(chmod(data, 0644), 0);
    // The working folder is the root folder, where the picture would be saved, and the display
    // cannot be reached, which is what makes the program try to save one.
    ChildProcess process({folder->addProgramForAnyone()}, "/", Environment{{"DISPLAY=:4093"}, {}},
                         Launch{false, 0, getuid() == 0 ? nobody : 0});
    process.write(std::string(data) + "\n");
    process.closeInput();
    EXPECT_EQ(process.wait(10000), 0) << process.out();
    unlink(data);
    // "saved as /Histogram.png" rules out a doubled slash from joining the folder "/" to the name.
    // The status above is still 0, as the table was printed.
    EXPECT_NE(process.err().find("could not be saved as /Histogram.png: Permission denied\n"), std::string::npos)
        << process.err();
}

TEST_F(ProgramTest, ThePromptIsShownBeforeAnythingIsTyped)
{
    // Standard output is a pipe, so only a flush can get the prompt out.
    ChildProcess process({HISTOGRAM_PROGRAM}, folder->path(), Environment{{}, {"DISPLAY"}});
    // The input is neither written nor closed, so the program is still waiting for a name. Were it
    // to end, its buffers would be flushed on exit and a missing flush would go unnoticed.
    EXPECT_TRUE(process.waitForOutput(prompt, 5000)) << "the prompt waits in a buffer";
    EXPECT_EQ(process.out(), prompt);
}

TEST_F(ProgramTest, AnUnreachableDisplayKeepsTheChartAsAFile)
{
    folder->addExample();
    RunResult result = runToEnd({HISTOGRAM_PROGRAM}, folder->path(), "example.txt\n",
                                Environment{{"DISPLAY=:4093"}, {}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, prompt + exampleReport + pauseLine);
    // The text ends at "Histogram" so that the rest of the file name is left open; the last check
    // asks only that the line ends in ".png".
    const std::string start = "histogram: cannot open display \":4093\"; window \"Histogram\" was drawn off screen and saved as " +
                              folder->path() + "/Histogram";
    EXPECT_EQ(result.err.compare(0, start.size(), start), 0) << result.err;
    // The size is tested first because the subtraction is unsigned: for fewer than five characters
    // it would wrap round and compare would throw.
    EXPECT_TRUE(result.err.size() > 4 && result.err.compare(result.err.size() - 5, 5, ".png\n") == 0) << result.err;
}

TEST_F(ProgramTest, ThePauseWaitsForOneByteOfInput)
{
    // Replaces the shared example.txt with other data, so tests that need the worked example call
    // addExample themselves.
    writeFile("example.txt", "2 1 1");
    ChildProcess process({HISTOGRAM_PROGRAM}, folder->path(), Environment{{}, {"DISPLAY"}});
    process.write("example.txt\n");
    // Waiting for the pause's own text makes sure the program has got that far; otherwise the
    // short wait below could pass merely because the run was slow.
    ASSERT_TRUE(process.waitForOutput(pausePrompt, 10000)) << process.out();
    // wait returns -1 when the time is up and the program is still running, here after 300
    // milliseconds.
    EXPECT_EQ(process.wait(300), -1) << "the program went on without a key";
    // A single byte with no line end must be enough to end the pause.
    process.write("k");
    EXPECT_EQ(process.wait(10000), 0);
    EXPECT_EQ(process.out(), prompt + tableHeader +
        "   1         2         **\n"
        "   2         0         \n"
        "   3         0         \n"
        "   4         0         \n"
        "   5         0         \n"
        "   6         0         \n"
        "   7         0         \n"
        "   8         0         \n"
        "   9         0         \n"
        "The mode is the most frequent value.\n"
        "For this run the mode is 1 which occurred 2 times.\n" + pauseLine);
}

}  // namespace

namespace {

// Lost output must not look like success, whether the run had a table to print or a refusal.
TEST(ProgramOutput, AnUnwritableStandardOutputEndsWithAFailureStatus)
{
    ScratchFolder folder;
    folder.addExample();
    // The first redirection closes standard output before the program starts, so writing to it
    // fails at once; the second opens a device that answers every write as a full disk would.
    struct Case {
        const char *redirection, *reason;
    } cases[] = {{">&-", "Bad file descriptor"}, {">/dev/full", "No space left on device"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.redirection);
        // exec puts the program in the shell's place, so the status seen is the program's own. The
        // single quotes keep a path with blanks in one piece.
        std::vector<std::string> argv = {"/bin/sh", "-c", std::string("exec '") + HISTOGRAM_PROGRAM + "' " + c.redirection};
        RunResult result = runToEnd(argv, folder.path(), "example.txt\n", Environment{{}, {"DISPLAY"}});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(std::string("histogram: standard output could not be written: ") + c.reason + "\n"),
                  std::string::npos)
            << result.err;

        // A refusal lost with standard output is given on standard error.
        result = runToEnd(argv, folder.path(), "missing.txt\n", Environment{{}, {"DISPLAY"}});
        // The same refusal gives 1 when it can be printed; the failure to write takes precedence.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, std::string("histogram: \"missing.txt\": No such file or directory\n"
                                          "histogram: standard output could not be written (") +
                                  c.reason + "): File \"missing.txt\" cannot be found or opened!\n");
    }
}

}  // namespace

namespace {

// Signals that by default change nothing (SIGURG, SIGWINCH), sent by another
// process while the run waits: for data from a pipe, for a slow reader of
// its table, for the reader of its picture's pipe. The run goes on as if
// none had come.
TEST(ProgramSignals, SignalsIgnoredByDefaultChangeNothingWhileTheRunWaits)
{
    ScratchFolder folder;
    folder.addExample();
    const std::string data = folder.read("example.txt");
    // The named pipe serves the second and the third part below, one after the other, so each must
    // close its ends before the next begins.
    const std::string pipePath = folder / "pipe";
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    // A signal the program catches can make a waiting call return early with EINTR. The short
    // sleep gives such an early return time to show before the test lets the wait end.
    auto sendIgnoredSignals = [](pid_t program) {
        kill(program, SIGURG);
        kill(program, SIGWINCH);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    // Reads until the end of the pipe, which comes when the last writer has closed it. The
    // descriptor must be in blocking mode: otherwise an empty pipe gives an error and the text is
    // cut short.
    auto readAll = [](int fd) {
        std::string got;
        char buffer[65536];
        for (ssize_t part; (part = ::read(fd, buffer, sizeof buffer)) > 0;)
            got.append(buffer, std::size_t(part));
        return got;
    };
    {
        SCOPED_TRACE("data from a pipe");
        ChildProcess program({HISTOGRAM_PROGRAM, "--no-wait", "-o", "chart.png", "-"}, folder.path(),
                             Environment{{}, {"DISPLAY"}});
        // Only the first four bytes, with the input left open, so the program has to go back and
        // wait for the rest.
        program.write(data.substr(0, 4));
        // The signals must arrive while the program is asleep in read; sent earlier they would
        // test nothing.
        ASSERT_TRUE(sleepsInCall(program.pid(), program.pid(), {SYS_read}, 10000));
        sendIgnoredSignals(program.pid());
        program.write(data.substr(4));
        // The end of input tells a reader of "-" that no more data will come.
        program.closeInput();
        EXPECT_EQ(program.wait(10000), 0) << program.err();
        EXPECT_EQ(program.out(), exampleReport);
        EXPECT_EQ(program.err(), "");
    }
    {
        SCOPED_TRACE("a slow reader of standard output");
        // The reading end has to be opened first: opening a pipe for writing without waiting fails
        // while nobody has it open for reading. O_NONBLOCK keeps this open from waiting for a
        // writer.
        int reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        int filler = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK);
        const std::string block(4096, 'x');
        std::size_t filled = 0;
        // Writes blocks until the pipe is full and the next write fails instead of waiting. The
        // bytes are counted so that they can be skipped later.
        for (ssize_t part; (part = ::write(filler, block.data(), block.size())) > 0;)
            filled += std::size_t(part);
        // The filling stays in the pipe because the reader is open. With this end closed, the
        // program is the last writer, and its exit gives readAll its end of file.
        close(filler);
        // The argument after the script becomes $0, so the path needs no quoting inside the
        // script. exec keeps the process number, which makes program.pid() the program itself and
        // not a shell.
        ChildProcess program({"/bin/sh", "-c", "exec \"$0\" --no-wait -o chart.png example.txt >pipe", HISTOGRAM_PROGRAM},
                             folder.path(), Environment{{}, {"DISPLAY"}});
        ASSERT_TRUE(sleepsInCall(program.pid(), program.pid(), writeWaitCalls, 10000));
        sendIgnoredSignals(program.pid());
        // Clears O_NONBLOCK, so that readAll waits for the program's output as it comes.
        fcntl(reader, F_SETFL, 0);
        const std::string got = readAll(reader);
        close(reader);
        EXPECT_EQ(program.wait(10000), 0) << program.err();
        // Skips the filling and compares the rest. min keeps the start within the text: if fewer
        // bytes came than were filled in, substr gives an empty string and the check fails instead
        // of throwing.
        EXPECT_EQ(got.substr(std::min(filled, got.size())), exampleReport);
        EXPECT_EQ(program.err(), "");
    }
    {
        SCOPED_TRACE("a picture's pipe waiting for its reader");
        ChildProcess program({HISTOGRAM_PROGRAM, "--no-wait", "-o", "pipe", "example.txt"}, folder.path(),
                             Environment{{}, {"DISPLAY"}});
        // Once the mode line is out, the table is done and the wait seen next concerns the picture
        // and not standard output.
        ASSERT_TRUE(program.waitForOutput("For this run the mode is", 10000));
        ASSERT_TRUE(sleepsInCall(program.pid(), program.pid(), writeWaitCalls, 10000));
        sendIgnoredSignals(program.pid());
        // Opened without waiting, in case the run gave up its end: the
        // picture is read once it comes.
        int reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        // Waits for the first bytes before reading. A read while no writer has the pipe open
        // returns 0 at once, which readAll would take for the end of the picture.
        pollfd written{reader, POLLIN, 0};
        ASSERT_EQ(poll(&written, 1, 10000), 1) << "the run never wrote its picture";
        fcntl(reader, F_SETFL, 0);
        const std::string picture = readAll(reader);
        close(reader);
        EXPECT_EQ(program.wait(10000), 0) << program.err();
        // Every PNG file begins with the byte 0x89 and the letters PNG. The output name "pipe" has
        // no ending, and the picture is PNG all the same.
        EXPECT_EQ(picture.compare(0, 4, "\x89PNG"), 0) << "no picture came through the pipe";
        EXPECT_EQ(program.err(), "");
    }
}

}  // namespace
