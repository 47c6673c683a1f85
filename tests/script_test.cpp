// The program as scripts, make and pipelines run it: with its file on the
// command line and no terminal, with --no-wait, with data from a pipe, and
// with -o naming files that must never be destroyed. Run through a shell,
// without a display; standard output, standard error and status exact.
#include "child_process.h"
#include "program_text.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <memory>
#include <set>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test runs one-line shell commands in a scratch folder of its own and compares the exact
// output, messages, exit status and files left behind. shell() does the running, with the program
// callable as histogram, and files() lists the folder so that a stray or missing file shows. Where
// a picture matters, examplePicture() first makes a reference from the same data, and later
// pictures must match it byte for byte. Tests that run several commands in one folder clear or
// reset the files between them, so that a result left by one run can't pass for the next one's.
class ScriptTest : public ::testing::Test {
protected:
    // Made with the fixture, before SetUp adds the example. GoogleTest builds a new fixture for
    // each test, so no test sees another's files.
    std::unique_ptr<ScratchFolder> folder = std::make_unique<ScratchFolder>();

    void SetUp() override { folder->addExample(); }

    // Runs a shell command in the folder, histogram standing for the
    // program, with the given standard input.
    RunResult shell(const std::string &command, const std::string &input = "")
    {
        // "$@" hands the arguments on unchanged, names with spaces included. The program's path
        // stands in single quotes, so it must not contain one. LC_ALL=C keeps system texts such as
        // "No such file or directory" in the wording the tests expect. The status returned is that
        // of the last command in the line.
        return runToEnd({"/bin/sh", "-c", "histogram() { '" + std::string(HISTOGRAM_PROGRAM) + "' \"$@\"; }; " + command},
                        folder->path(), input, Environment{{"LC_ALL=C"}, {"DISPLAY"}});
    }

    // The names in the folder.
    std::set<std::string> files() const
    {
        std::set<std::string> names;
        DIR *directory = opendir(folder->path().c_str());
        // A folder that can't be opened gives an empty set, which then fails the caller's
        // comparison.
        while (dirent *entry = directory ? readdir(directory) : nullptr) {
            std::string name = entry->d_name;
            // Only these two entries are skipped. Other names that begin with a dot stay in,
            // because the program's temporary files begin with ".histogram-".
            if (name != "." && name != "..")
                names.insert(name);
        }
        if (directory)
            closedir(directory);
        return names;
    }

    // The picture of the worked example, as a run keeps it.
    std::string examplePicture()
    {
        RunResult kept = shell("histogram -o reference.png example.txt");
        // EXPECT rather than ASSERT: GoogleTest's ASSERT macros return without a value, so they
        // don't compile in a function that returns a string.
        EXPECT_EQ(kept.status, 0) << kept.err;
        std::string picture = folder->read("reference.png");
        // Taken away again so that the exact folder listings at the end of the tests need not name
        // it.
        std::remove((*folder / "reference.png").c_str());
        return picture;
    }
};

TEST_F(ScriptTest, ALoopOverFilesReadsEveryFileAndEatsNoneOfItsInput)
{
    folder->write("class01.txt", "3 1 2 2");
    folder->write("class02.txt", "2 7 7");
    folder->write("class03.txt", "1 4");
    // The loop's list of names is also the standard input of each histogram run. A run that read
    // from it would swallow class02.txt and class03.txt, and the loop would end early. ${f%.txt}
    // cuts the ending off, so class01.txt gives class01.png and class01.out.
    RunResult result = shell("ls class*.txt | while read f; do histogram -n -o \"${f%.txt}.png\" \"$f\" "
                             "> \"${f%.txt}.out\" || echo \"$f failed\"; done; echo done");
    // The tables go to the .out files, so a failed run would add its "failed" line here. The
    // status below can't show one, as it belongs to the final echo.
    EXPECT_EQ(result.out, "done\n");
    EXPECT_EQ(result.status, 0);
    // Without a count line: the first number of each file is a value too.
    EXPECT_EQ(folder->read("class01.out"), tableHeader +
              "   1         1         *\n"
              "   2         2         **\n"
              "   3         1         *\n"
              "   4         0         \n"
              "   5         0         \n"
              "   6         0         \n"
              "   7         0         \n"
              "   8         0         \n"
              "   9         0         \n"
              "The mode is the most frequent value.\n"
              "For this run the mode is 2 which occurred 2 times.\n");
    // Were the leading 2 taken as a count, row 2 would be 0; its single star shows that it was
    // read as a value.
    EXPECT_EQ(folder->read("class02.out"), tableHeader +
              "   1         0         \n"
              "   2         1         *\n"
              "   3         0         \n"
              "   4         0         \n"
              "   5         0         \n"
              "   6         0         \n"
              "   7         2         **\n"
              "   8         0         \n"
              "   9         0         \n"
              "The mode is the most frequent value.\n"
              "For this run the mode is 7 which occurred 2 times.\n");
    // Only class03.txt has a tie: 1 and 4 occur once each. Standard error is not redirected in the
    // loop, so the messages of all three runs would collect here.
    EXPECT_EQ(result.err, "histogram: file \"class03.txt\": the values 1 and 4 each occur 1 time; the smallest is "
                          "reported as the mode\n");
    EXPECT_EQ(folder->read("class03.out"), tableHeader +
              "   1         1         *\n"
              "   2         0         \n"
              "   3         0         \n"
              "   4         1         *\n"
              "   5         0         \n"
              "   6         0         \n"
              "   7         0         \n"
              "   8         0         \n"
              "   9         0         \n"
              "The mode is the most frequent value.\n"
              "For this run the mode is 1 which occurred 1 times.\n");
    for (const char *picture : {"class01.png", "class02.png", "class03.png"})
        EXPECT_GT(folder->read(picture).size(), 100u) << picture;
}

TEST_F(ScriptTest, RunsThatNeedNoKey)
{
    const std::string picture = examplePicture();
    struct Case {
        const char *what;
        std::string command, input;
        std::string out, err;
        // The status of the last command in the line, or in the pipe. Where a line ends in cat it
        // is cat's 0, and histogram's own status is in the output through echo $?. That cat also
        // prints what is left of the input: the "k" coming out shows that the program did not wait
        // for a key and take it.
        int status;
    } cases[] = {
        {"a file and no terminal: no prompt, no wait", "histogram -o a.png example.txt; echo $?; cat", "k\n",
         exampleReport + "0\nk\n", "", 0},
        {"--no-wait with a file", "histogram --no-wait -o a.png example.txt", "", exampleReport, "", 0},
        {"--no-wait without a file: the name from standard input, no pause", "histogram --no-wait -o a.png",
         "example.txt\nk", namePrompt + exampleReport, "", 0},
        {"--no-wait and a file refused: the reason on standard error", "histogram --no-wait missing.txt", "", "",
         "histogram: \"missing.txt\": No such file or directory\n"
         "histogram: file \"missing.txt\" cannot be found or opened!\n",
         1},
        {"a file refused needs no --no-wait: no pause", "histogram missing.txt; echo $?; cat", "k\n", "1\nk\n",
         "histogram: \"missing.txt\": No such file or directory\n"
         "histogram: file \"missing.txt\" cannot be found or opened!\n",
         0},
        {"- is standard input", "printf '10 1 2 2 3 3 3 9 9 9 9' | histogram -o a.png -", "", exampleReport, "", 0},
        {"- with a count line, from a file", "histogram -o a.png - < example.txt", "", exampleReport, "", 0},
        {"- refused as standard input", "echo '2 1 x' | histogram -", "", "",
         "histogram: standard input: value 2 of 2 on line 1, \"x\", is not a whole number!\n", 1},
        {"a pipe that never ends after the values", "(echo 10; echo 1 2 2 3 3 3 9 9 9 9; yes 4) | histogram -o a.png -",
         "", exampleReport,
         "histogram: standard input: its count (line 1) is 10, but at least 256 more values follow; they are "
         "ignored. If the file has no count line, use --no-count.\n",
         0},
        {"a line of text that never ends", "yes 1x2 | histogram -n -o a.png -", "", "",
         "histogram: standard input: value 1 on line 1, \"1x2\", is not a whole number!\n", 1},
    };
    // The two cases fed by yes finish only because the program stops reading by itself; yes is
    // then ended by the broken pipe. Reading on to the end of the input would never finish.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result = shell(c.command, c.input);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        // A status of 0 alone doesn't promise a picture: the refused missing.txt followed by cat
        // also ends with 0, but names no a.png and is passed over here.
        if (c.status == 0 && c.command.find("a.png") != std::string::npos) {
            EXPECT_EQ(folder->read("a.png"), picture);
        }
        // Otherwise a case that wrote nothing could pass with the picture of the case before.
        std::remove((*folder / "a.png").c_str());
    }
    // The cases without -o are all refused ones, so they must not leave a picture under any name
    // either.
    EXPECT_EQ(files(), (std::set<std::string>{"example.txt"})) << "a picture went elsewhere";
}

TEST_F(ScriptTest, APictureNeverReplacesTheDataOrTheOutput)
{
    // Kept from before the first run, to show after each refusal that not a byte of the data has
    // changed.
    const std::string data = folder->read("example.txt");
    const std::string clash = ": the chart's picture would replace it; name another file for the picture\n";
    struct Case {
        const char *what;
        std::string command, input;
        std::string out, err;
    } cases[] = {
        {"the data file", "histogram -o example.txt example.txt", "", "",
         "histogram: \"example.txt\" is the data file" + clash},
        {"the data file by another name", "histogram -o ./example.txt example.txt", "", "",
         "histogram: \"./example.txt\" is the data file" + clash},
        {"the data file typed at the prompt", "histogram -o example.txt", "example.txt\n", namePrompt,
         "histogram: \"example.txt\" is the data file" + clash},
        {"the data file as standard input", "histogram -o example.txt - < example.txt", "", "",
         "histogram: \"example.txt\" is the data file" + clash},
        {"a link to the data file", "ln -s example.txt data-link.txt; histogram -o data-link.txt example.txt", "", "",
         "histogram: \"data-link.txt\" is the data file" + clash},
    };
    // Comparing the two names as text would catch only the cases that spell them alike.
    // "./example.txt", the link and the redirected input, which has no name at all, need the files
    // themselves compared.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result = shell(c.command, c.input);
        // The report must not appear: a clash is refused before the table is printed. At the
        // prompt the data file is known only once its name is typed, so there the prompt alone
        // comes out.
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        // A clash of names ends with 2, unlike the 1 of a data file that is refused.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(folder->read("example.txt"), data);
    }
    // Made by the last case's ln -s. Removing a symbolic link leaves its target alone.
    std::remove((*folder / "data-link.txt").c_str());
    // Standard output's file, however it is named: nothing is written to it.
    symlink("out.txt", (*folder / "out-link.txt").c_str());
    // The shell creates or empties out.txt before histogram starts, so by then out-link.txt leads
    // to a real file even on a first run.
    for (const char *name : {"out.txt", "./out.txt", "out-link.txt"}) {
        SCOPED_TRACE(name);
        RunResult result = shell(std::string("histogram -o ") + name + " example.txt > out.txt");
        EXPECT_EQ(result.err, "histogram: \"" + std::string(name) + "\" is where standard output goes" + clash);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(folder->read("out.txt"), "");
    }
    std::remove((*folder / "out-link.txt").c_str());
    EXPECT_EQ(files(), (std::set<std::string>{"example.txt", "out.txt"}));
}

TEST_F(ScriptTest, APictureGoesThroughLinksDevicesAndPipes)
{
    const std::string picture = examplePicture();

    // A symbolic link stays a link; its target is replaced beside it.
    mkdir((*folder / "charts").c_str(), 0755);
    folder->write("charts/chart.png", "old");
    ASSERT_EQ(symlink("charts/chart.png", (*folder / "link.png").c_str()), 0);
    RunResult result = shell("histogram -o link.png example.txt");
    EXPECT_EQ(result.status, 0) << result.err;
    struct stat status;
    // lstat looks at the link itself; stat would follow it and report the picture behind it.
    ASSERT_EQ(lstat((*folder / "link.png").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(folder->read("charts/chart.png"), picture);
    // A relative link in another folder leads from its own folder.
    ASSERT_EQ(symlink("chart.png", (*folder / "charts/relative.png").c_str()), 0);
    // Set back to "old", or the picture from the run above would satisfy the check. The new link
    // says only "chart.png", which means charts/chart.png when taken from the link's folder and a
    // stray chart.png when taken from the current one.
    folder->write("charts/chart.png", "old");
    result = shell("histogram -o charts/relative.png example.txt");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folder->read("charts/chart.png"), picture);
    EXPECT_EQ(folder->read("chart.png"), "") << "the link was followed from the current folder";
    // A link to a file that is not there yet makes it.
    ASSERT_EQ(symlink("charts/new.png", (*folder / "new-link.png").c_str()), 0);
    result = shell("histogram -o new-link.png example.txt");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folder->read("charts/new.png"), picture);

    // /dev/null takes the picture and stays what it is.
    ASSERT_EQ(stat("/dev/null", &status), 0);
    result = shell("histogram -o /dev/null example.txt");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    struct stat after;
    ASSERT_EQ(stat("/dev/null", &after), 0);
    // Both the kind and the device number must match: a run as root could otherwise put an
    // ordinary file in the device's place unnoticed.
    EXPECT_TRUE(S_ISCHR(after.st_mode) && after.st_rdev == status.st_rdev);
    // Also where standard output goes too: a device is no file to replace.
    result = shell("histogram -o /dev/null example.txt >/dev/null");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    // A named pipe streams it to whoever reads it.
    ASSERT_EQ(mkfifo((*folder / "pipe.png").c_str(), 0644), 0);
    // Opening a named pipe for writing blocks until a reader has it open, so cat starts first, in
    // the background. The program's status is saved in s before wait overwrites it, and wait lets
    // cat finish got.png before it is read.
    result = shell("cat pipe.png > got.png & histogram -o pipe.png example.txt; s=$?; wait; exit $s");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folder->read("got.png"), picture);
    ASSERT_EQ(lstat((*folder / "pipe.png").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // And so does a process's input, as bash's >(command) names it.
    result = runToEnd({"/bin/bash", "-c", "'" + std::string(HISTOGRAM_PROGRAM) +
                                              "' -o >(cat > streamed.png) example.txt; s=$?; wait; exit $s"},
                      folder->path(), "", Environment{{}, {"DISPLAY"}});
    // This run calls bash directly instead of shell(), because >(command) is not part of the plain
    // sh language.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Looks every 10 ms for at most 5 seconds. Comparing the whole picture, not just checking that
    // the file exists, keeps a half-written one from ending the wait.
    for (int waited = 0; waited < 5000 && folder->read("streamed.png") != picture; waited += 10)
        usleep(10000);  // cat may finish after the shell
    EXPECT_EQ(folder->read("streamed.png"), picture);
    EXPECT_EQ(files(), (std::set<std::string>{"example.txt", "charts", "link.png", "new-link.png", "pipe.png",
                                              "got.png", "streamed.png"}))
        << "a temporary file was left";
}

TEST_F(ScriptTest, AReplacedPictureKeepsItsGroupAndMode)
{
    if (getuid() != 0)
        GTEST_SKIP() << "only root can give a file to another group";
    // The file must exist beforehand, since its group and mode are what the new picture has to
    // take over.
    folder->write("chart.png", "old");
    const gid_t shared = 1;  // daemon: a group root is not the primary member of
    ASSERT_EQ(chown((*folder / "chart.png").c_str(), 0, shared), 0);
    ASSERT_EQ(chmod((*folder / "chart.png").c_str(), 0640), 0);
    RunResult result = shell("histogram -o chart.png example.txt");
    EXPECT_EQ(result.status, 0) << result.err;
    struct stat status;
    ASSERT_EQ(stat((*folder / "chart.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_gid, shared) << "the group lost its access";
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // "old" is 3 bytes long, so this proves that the picture was written. An untouched file would
    // keep its group and mode anyway.
    EXPECT_GT(status.st_size, 100);
}

TEST_F(ScriptTest, ASignalWhileThePictureIsWrittenLeavesNoTemporaryFile)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed";
    // strace holds the picture's fsync for a while, so that the signal comes
    // while the temporary file beside the old picture exists.
    folder->write("chart.png", "the old picture");
    // ChildProcess lets the test go on while the program runs, which runToEnd would not. The delay
    // is in microseconds, so 1000000 holds the fsync for one second, long enough for many of the
    // 10 ms looks below. strace's own output goes to /dev/null.
    ChildProcess traced({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                         "inject=fsync:delay_enter=1000000", HISTOGRAM_PROGRAM, "-o", "chart.png", "example.txt"},
                        folder->path(), Environment{{}, {"DISPLAY"}});
    pid_t program = -1;
    for (int waited = 0; waited < 10000 && program < 0; waited += 10) {
        // The prefix ".histogram-" has 11 characters and the process number follows it:
        // ".histogram-4242" gives 4242. It is read from the name because the process started here
        // is strace, not the program.
        for (const std::string &name : files())
            if (name.compare(0, 11, ".histogram-") == 0)
                program = pid_t(std::stoi(name.substr(11)));
        if (program < 0)
            usleep(10000);
    }
    // This must stop the test: with program still -1, the kill below would signal every process
    // the user may signal.
    ASSERT_GT(program, 0) << "no temporary file appeared";
    ASSERT_EQ(kill(program, SIGTERM), 0);
    // The folder is looked at only after strace, and with it the program, has ended, so that the
    // clean-up has had its time.
    traced.wait(10000);
    EXPECT_EQ(files(), (std::set<std::string>{"example.txt", "chart.png"})) << "a temporary file was left";
    const std::string picture = folder->read("chart.png");
    // Either result is right, depending on whether the signal came before or after the new picture
    // took the old one's place. A PNG file begins with the byte 0x89 and the letters PNG.
    EXPECT_TRUE(picture == "the old picture" || picture.compare(0, 4, "\x89PNG") == 0) << "a partial picture";
}

}  // namespace
