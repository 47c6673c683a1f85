// Data files as people keep them, and the chart's picture written to a file
// named on the command line: the program run as a process, without a
// display.
#include "child_process.h"
#include "program_text.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <memory>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// It begins with a space because it is appended straight after the full stop of a notice; the line
// break is left to the place that uses it.
const std::string noCountHint = " If the file has no count line, use --no-count.";

// GoogleTest builds a new fixture object for each test, so the scratch folder starts afresh every
// time. A test puts its data there, lets run() start the program with that folder as working
// directory, and then compares the output and, through files(), the names left behind.
class ProgramFilesTest : public ::testing::Test {
protected:
    std::unique_ptr<ScratchFolder> folder = std::make_unique<ScratchFolder>();

    // Runs the program without a display, with these arguments, to the end
    // of an empty standard input.
    RunResult run(const std::vector<std::string> &arguments, const Environment &display = Environment{{}, {"DISPLAY"}})
    {
        std::vector<std::string> argv = {HISTOGRAM_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // The parameter is const, so a copy takes the extra setting. The C locale keeps the
        // program's texts from following the language of the machine, as the tests compare them
        // word for word.
        Environment environment = display;
        environment.set.push_back("LC_ALL=C");
        return runToEnd(argv, folder->path(), "", environment);
    }

    // The names in the folder, but the data file's.
    std::set<std::string> files(const std::string &where = "") const
    {
        // A set makes the comparison independent of the order in which readdir gives the names.
        // Subfolders are listed by name but not entered. A caller's where must be a path usable
        // from the test's own working directory, such as *folder / "charts", not a name relative
        // to the scratch folder.
        std::set<std::string> names;
        DIR *directory = opendir((where.empty() ? folder->path() : where).c_str());
        // If the folder cannot be opened, the loop ends at once and the result is empty, so a
        // missing folder looks the same as an empty one.
        while (dirent *entry = directory ? readdir(directory) : nullptr) {
            std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "data.txt")
                names.insert(name);
        }
        if (directory)
            closedir(directory);
        return names;
    }
};

// 1, 2, ..., 9, 1, 2, ... n values on lines of ten.
std::string valuesWithoutZeros(int n)
{
    std::string text;
    // With n = 150, sixteen full rounds of nine give 144 values and the last six are 1 to 6: those
    // occur 17 times, 7 to 9 occur 16 times. The 151st value (i = 150) is 150 % 9 + 1 = 7, which
    // brings 7 to 17 as well; it starts a new line and is followed by a space, not a line break.
    for (int i = 0; i < n; ++i)
        text += std::to_string(i % 9 + 1) + (i % 10 == 9 ? "\n" : " ");
    return text;
}

// One run of the program: content becomes data.txt, options go before the file names, and out,
// notice and status must each match exactly, so an unexpected extra notice fails the case too.
struct PeoplesFile {
    const char *what;
    std::vector<std::string> options;
    std::string content;
    std::string out;     // the table or the refusal: with FILE and no terminal, no pause follows
    std::string notice;  // all of standard error
    int status;
};

// Each case is one whole run over data.txt, with the complete table and the complete standard
// error spelled out, so that a change of wording or spacing in either shows up here.
TEST_F(ProgramFilesTest, FilesAsPeopleKeepThemGetTheirAnswerAndTheirNotice)
{
    const std::string full = valuesWithoutZeros(150);
    const std::string tooMany = valuesWithoutZeros(151);
    // Without --no-count the leading 1 is taken as the count: one value, 2, is read and 8 of the
    // remaining 9 are left over. With a line "9" put before it, the first nine values are read and
    // the last 9 is dropped, so 3 and 9 tie at three each and the smaller one is the mode.
    const std::string list = "1 2 2 3 3 3 9 9 9 9\n";
    const PeoplesFile cases[] = {
        {"a list without its count line", {}, list, tableHeader +
             "   1         0         \n"
             "   2         1         *\n"
             "   3         0         \n"
             "   4         0         \n"
             "   5         0         \n"
             "   6         0         \n"
             "   7         0         \n"
             "   8         0         \n"
             "   9         0         \n"
             "The mode is the most frequent value.\n"
             "For this run the mode is 2 which occurred 1 times.\n",
         "histogram: file \"data.txt\": its count (line 1) is 1, but 8 more values follow; they are ignored." +
             noCountHint + "\n",
         0},
        // Exactly what the same values with their count line give.
        {"the same list with --no-count", {"--no-count"}, list, exampleReport, "", 0},
        {"the same list with -n", {"-n"}, list, exampleReport, "", 0},
        {"a count one too small", {}, "9\n" + list, tableHeader +
             "   1         1         *\n"
             "   2         2         **\n"
             "   3         3         ***\n"
             "   4         0         \n"
             "   5         0         \n"
             "   6         0         \n"
             "   7         0         \n"
             "   8         0         \n"
             "   9         3         ***\n"
             "The mode is the most frequent value.\n"
             "For this run the mode is 3 which occurred 3 times.\n",
         "histogram: file \"data.txt\": its count (line 1) is 9, but 1 more value follows; it is ignored." +
             noCountHint + "\nhistogram: file \"data.txt\": the values 3 and 9 each occur 3 times; the smallest is "
                           "reported as the mode\n",
         0},
        {"zeros", {}, "8\n0 0 0 0 0 1 2 3\n", tableHeader +
             "   1         1         *\n"
             "   2         1         *\n"
             "   3         1         *\n"
             "   4         0         \n"
             "   5         0         \n"
             "   6         0         \n"
             "   7         0         \n"
             "   8         0         \n"
             "   9         0         \n"
             "The mode is the most frequent value.\n"
             "For this run the mode is 1 which occurred 1 times.\n",
         "histogram: file \"data.txt\": 5 of its 8 values are 0, which the table and the chart leave out\n"
         "histogram: file \"data.txt\": the values 1, 2 and 3 each occur 1 time; the smallest is reported as the mode\n",
         0},
        {"--no-count with 150 values", {"-n"}, full, tableHeader +
             "   1        17         *****************\n"
             "   2        17         *****************\n"
             "   3        17         *****************\n"
             "   4        17         *****************\n"
             "   5        17         *****************\n"
             "   6        17         *****************\n"
             "   7        16         ****************\n"
             "   8        16         ****************\n"
             "   9        16         ****************\n"
             "The mode is the most frequent value.\n"
             "For this run the mode is 1 which occurred 17 times.\n",
         "histogram: file \"data.txt\": the values 1, 2, 3, 4, 5 and 6 each occur 17 times; the smallest is reported "
         "as the mode\n",
         0},
        {"--no-count with 151 values: any number is read", {"-n"}, tooMany, tableHeader +
             "   1        17         *****************\n"
             "   2        17         *****************\n"
             "   3        17         *****************\n"
             "   4        17         *****************\n"
             "   5        17         *****************\n"
             "   6        17         *****************\n"
             "   7        17         *****************\n"
             "   8        16         ****************\n"
             "   9        16         ****************\n"
             "The mode is the most frequent value.\n"
             "For this run the mode is 1 which occurred 17 times.\n",
         "histogram: file \"data.txt\": the values 1, 2, 3, 4, 5, 6 and 7 each occur 17 times; the smallest is "
         "reported as the mode\n",
         0},
    };
    for (const PeoplesFile &c : cases) {
        SCOPED_TRACE(c.what);
        folder->write("data.txt", c.content);
        std::vector<std::string> arguments = c.options;
        // The picture goes to a file, so that nothing else is said.
        arguments.insert(arguments.end(), {"-o", "chart.png", "data.txt"});
        RunResult result = run(arguments);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.notice);
        EXPECT_EQ(result.status, c.status);
        // Each case then starts without a picture, and its run has to make a new file instead of
        // replacing the one before.
        std::remove((*folder / "chart.png").c_str());
    }
}

// Three situations are told apart: no display named, which covers both an unset and an empty
// DISPLAY; a display named that cannot be opened; and no display, but a terminal to write to. The
// last two leave Histogram.png in the working directory.
TEST_F(ProgramFilesTest, APictureNobodyAskedForIsKeptOnlyWhereAChartWasExpected)
{
    folder->addExample();
    // Without a display named, a run whose table goes to a pipe (cron, a
    // script) keeps no picture and says nothing of one, run after run.
    for (const Environment &none : {Environment{{}, {"DISPLAY"}}, Environment{{"DISPLAY="}, {}}}) {
        for (int again = 0; again < 2; ++again) {
            RunResult result = run({"example.txt"}, none);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, exampleReport);
            EXPECT_EQ(result.err, "");
        }
        EXPECT_EQ(files(), std::set<std::string>{"example.txt"});
    }
    // A display named but out of reach was meant to show the chart.
    RunResult unreachable = run({"example.txt"}, Environment{{"DISPLAY=:4093"}, {}});
    // Falling back to a file is not a failure: the status stays 0, and the notice gives the full
    // path of the picture.
    EXPECT_EQ(unreachable.status, 0);
    EXPECT_EQ(unreachable.err, "histogram: cannot open display \":4093\"; window \"Histogram\" was drawn off screen and "
                               "saved as " + folder->path() + "/Histogram.png\n");
    EXPECT_EQ(files(), (std::set<std::string>{"example.txt", "Histogram.png"}));
    // Taken away so that the listing after the terminal run can show Histogram.png only if that
    // run wrote it.
    std::remove((*folder / "Histogram.png").c_str());
    // So was a run at a terminal.
    ChildProcess atTerminal({HISTOGRAM_PROGRAM, "--no-wait", "example.txt"}, folder->path(),
                            Environment{{}, {"DISPLAY"}}, Launch{true});
    EXPECT_EQ(atTerminal.wait(10000), 0);
    // The terminal's output holds the table as well as the notice, so the notice is searched for
    // and not compared whole.
    EXPECT_NE(atTerminal.out().find("histogram: no display is set; window \"Histogram\" was drawn off screen and saved as "),
              std::string::npos) << atTerminal.out();
    EXPECT_EQ(files(), (std::set<std::string>{"example.txt", "Histogram.png"}));
}

// A first run without -o supplies the reference picture; the later runs must write the same bytes
// to the file named, whichever way the option is spelled. This relies on the same data being drawn
// identically each time.
TEST_F(ProgramFilesTest, ThePictureGoesToTheNamedFileAndNowhereElse)
{
    folder->addExample();
    // The picture the program keeps by itself, which Ctrl+S also writes.
    RunResult kept = run({"example.txt"}, Environment{{"DISPLAY=:4093"}, {}});
    ASSERT_EQ(kept.status, 0);
    ASSERT_EQ(files(), (std::set<std::string>{"example.txt", "Histogram.png"}));
    const std::string picture = folder->read("Histogram.png");
    // An empty reference would equal an empty result, and the comparisons below would then prove
    // nothing.
    ASSERT_GT(picture.size(), 100u);
    // Without this, the listing below could not tell whether a run with -o also wrote the picture
    // under its usual name.
    std::remove((*folder / "Histogram.png").c_str());

    // A new file, in a folder named with it.
    mkdir((*folder / "charts").c_str(), 0755);
    RunResult result = run({"-o", "charts/example.png", "example.txt"});
    EXPECT_EQ(result.out, exampleReport);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(folder->read("charts/example.png"), picture);
    EXPECT_EQ(files(), (std::set<std::string>{"example.txt", "charts"}));

    struct stat status;
    ASSERT_EQ(stat((*folder / "charts/example.png").c_str(), &status), 0);
    // The mask can only be read by setting another, so it is put back at once. The program
    // inherits it: with a mask of 022 the expected mode is 0644, with 077 it is 0600.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0644u & ~mask) << "not made as any other file is";

    // An existing file is replaced whole, keeping who may read it, and no
    // other file is left beside it.
    for (const char *form : {"--output=charts/example.png", "-ocharts/example.png"}) {
        SCOPED_TRACE(form);
        // The old content is long so that a picture written over it without cutting the file would
        // leave a tail and differ from the reference.
        folder->write("charts/example.png", std::string(100000, 'x'));
        // A mode other than the 0644 a new file usually gets shows whether the old one was carried
        // over.
        chmod((*folder / "charts/example.png").c_str(), 0600);
        result = run({form, "example.txt"});
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(folder->read("charts/example.png"), picture);
        EXPECT_EQ(files(*folder / "charts"), std::set<std::string>{"example.png"});
        ASSERT_EQ(stat((*folder / "charts/example.png").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u) << "a private picture was made readable";
    }
}

// Four targets that must be refused, each for a different system error. The table is still printed
// in full; the failure shows in one notice and in status 2, and whatever stood at the name stays
// there.
TEST_F(ProgramFilesTest, APictureThatCannotBeWrittenLeavesTheOldFileAndEndsWithStatusTwo)
{
    folder->addExample();
    // The copy lies in the scratch folder itself, which is why "histogram" is among the names
    // expected at the end.
    const std::string programCopy = folder->addProgramForAnyone();
    // A folder that an ordinary user cannot write, holding an old picture
    // that he may not write either.
    const std::string locked = *folder / "locked";
    mkdir(locked.c_str(), 0755);
    folder->write("locked/chart.png", "the old picture");
    chmod((locked + "/chart.png").c_str(), 0644);
    // The folder is closed last, since the old picture had to be created in it first.
    chmod(locked.c_str(), 0555);
    mkdir((*folder / "folder.png").c_str(), 0755);
    const std::string socketPath = *folder / "socket.png";
    int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // Binding is what creates the socket's name in the folder. The path has to fit into sun_path;
    // snprintf would cut a longer one short, and the name would then not be the one the case below
    // uses.
    ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // Everyone may write to the socket, so the refusal comes from its being a socket: opening one
    // gives "No such device or address", whereas missing permission would give "Permission denied"
    // first.
    chmod(socketPath.c_str(), 0777);

    struct Case {
        const char *what;
        std::string file, reason;
    } cases[] = {
        {"a folder that cannot be written", "locked/chart.png", "Permission denied"},
        {"a folder in the way", "folder.png", "Is a directory"},
        {"no such folder", "nowhere/chart.png", "No such file or directory"},
        {"a socket is not replaced", "socket.png", "No such device or address"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Root is not held back by mode bits and could write into the locked folder, so a test
        // running as root starts the program as user 65534.
        ChildProcess program({programCopy, "-o", c.file, "example.txt"}, folder->path(), Environment{{}, {"DISPLAY"}},
                             Launch{false, 0, getuid() == 0 ? uid_t(65534) : 0});
        program.closeInput();
        EXPECT_EQ(program.wait(10000), 2);
        // The table as usual, then one notice naming the file.
        EXPECT_EQ(program.out(), exampleReport);
        // The notice repeats the name as it was given on the command line, not a full path.
        EXPECT_EQ(program.err(), "histogram: window \"Histogram\" could not be saved as " + c.file + ": " + c.reason + "\n");
    }
    EXPECT_EQ(folder->read("locked/chart.png"), "the old picture");
    EXPECT_EQ(files(locked), std::set<std::string>{"chart.png"}) << "a partial file was left";
    // The top folder is checked as well: the picture was not saved under another name instead, and
    // the folder and the socket in its way are still there.
    EXPECT_EQ(files(), (std::set<std::string>{"example.txt", "histogram", "locked", "folder.png", "socket.png"}));
    // Removing a file needs write permission on its folder, so without this an ordinary user could
    // not clear the scratch folder away.
    chmod(locked.c_str(), 0755);
    close(socketFd);
}

}  // namespace
