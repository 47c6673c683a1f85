// Where -o puts the picture, judged as the shell's ">" judges a name: what
// it would refuse is refused, and a file that is replaced keeps who owns it
// and who may read it. The program run as root and as an ordinary user.
#include "child_process.h"
#include "process_state.h"
#include "program_text.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

const uid_t nobody = 65534;
const gid_t nogroup = 65534;
const std::string pngStart = "\x89PNG\r\n\x1a\n";
const std::string notSaved = "histogram: window \"Histogram\" could not be saved as ";

// A POSIX access ACL as the kernel keeps it: the owner rw-, user nobody rw-,
// the group and others nothing, the mask rw-.
std::string aclForNobody()
{
    auto entry = [](unsigned tag, unsigned perm, unsigned id) {
        unsigned char bytes[8] = {static_cast<unsigned char>(tag), static_cast<unsigned char>(tag >> 8),
                                  static_cast<unsigned char>(perm), 0,
                                  static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                  static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
        return std::string(reinterpret_cast<char *>(bytes), 8);
    };
    const unsigned undefined = 0xffffffffu;
    return std::string("\x02\0\0\0", 4) + entry(0x01, 6, undefined) + entry(0x02, 6, nobody) +
           entry(0x04, 0, undefined) + entry(0x10, 6, undefined) + entry(0x20, 0, undefined);
}

std::string attribute(const std::string &path, const char *name)
{
    char value[256];
    ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "" : std::string(value, std::size_t(size));
}

struct stat statusOf(const std::string &path)
{
    struct stat status {};
    lstat(path.c_str(), &status);
    return status;
}

class PictureFileTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    std::string program = folder.addProgramForAnyone();

    void SetUp() override
    {
        if (getuid() != 0)
            GTEST_SKIP() << "these cases need root, to make files of other users";
        folder.addExample();
        chmod((folder / "example.txt").c_str(), 0644);
    }

    // Runs the program without a display as root or as nobody, writing its
    // picture to picture.
    RunResult run(const std::string &picture, uid_t user = 0, const std::vector<std::string> &data = {"example.txt"})
    {
        std::vector<std::string> argv = {program, "-o", picture};
        argv.insert(argv.end(), data.begin(), data.end());
        ChildProcess process(argv, folder.path(), Environment{{"LC_ALL=C"}, {"DISPLAY"}}, Launch{false, 0, user});
        process.closeInput();
        int status = process.wait(20000);
        return RunResult{process.out(), process.err(), status};
    }

    // The names in a folder of the scratch folder.
    std::set<std::string> files(const std::string &where)
    {
        std::set<std::string> names;
        if (DIR *directory = opendir((folder / where).c_str())) {
            while (dirent *entry = readdir(directory))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.insert(entry->d_name);
            closedir(directory);
        }
        return names;
    }
};

// Whether a kernel switch of the whole machine is on; it is read, never
// changed, as other programs (another clone's suite) share it.
bool switchOn(const char *setting)
{
    std::string read;
    std::ifstream(setting) >> read;
    return !read.empty() && read != "0";
}

TEST_F(PictureFileTest, ANameIsResolvedByTheKernelAloneAndWhatItRefusesIsRefused)
{
    // Another user plants a link to a file of root's, and a file anyone may
    // write, in a sticky folder that anyone may write: with protected links
    // and regular files, the kernel refuses both to root and to a third
    // user, as ">" is refused, and so does the program. Where the machine
    // does not protect them, only what it does refuse is looked at.
    const bool linksProtected = switchOn("/proc/sys/fs/protected_symlinks");
    const bool filesProtected = switchOn("/proc/sys/fs/protected_regular");
    mkdir((folder / "shared").c_str(), 01777);
    chmod((folder / "shared").c_str(), 01777);
    folder.write("secret", "root's own");
    chmod((folder / "secret").c_str(), 0600);
    ASSERT_EQ(symlink((folder / "secret").c_str(), (folder / "shared/chart.png").c_str()), 0);
    ASSERT_EQ(lchown((folder / "shared/chart.png").c_str(), nobody, nogroup), 0);
    folder.write("shared/planted.png", "planted");
    ASSERT_EQ(chown((folder / "shared/planted.png").c_str(), nobody, nogroup), 0);
    ASSERT_EQ(chmod((folder / "shared/planted.png").c_str(), 0666), 0);
    symlink("loop-b.png", (folder / "loop-a.png").c_str());
    symlink("loop-a.png", (folder / "loop-b.png").c_str());
    const uid_t thirdUser = 4242;

    struct Case {
        const char *what, *picture, *reason;
        uid_t user;
        bool refusedHere;  // whether this machine's kernel refuses it
    } cases[] = {
        {"a planted link in a sticky folder", "shared/chart.png", "Permission denied", 0, linksProtected},
        {"a planted file in a sticky folder, for root", "shared/planted.png", "Permission denied", 0, filesProtected},
        {"a planted file in a sticky folder, for another user", "shared/planted.png", "Permission denied", thirdUser,
         filesProtected},
        {"a loop of links", "loop-a.png", "Too many levels of symbolic links", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.refusedHere)
            continue;
        RunResult result = run(c.picture, c.user);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, exampleReport);
        EXPECT_EQ(result.err, notSaved + c.picture + ": " + c.reason + "\n");
    }
    if (linksProtected) {
        EXPECT_EQ(folder.read("secret"), "root's own");
        EXPECT_EQ(statusOf(folder / "secret").st_mode & 07777, 0600u);
    }
    if (filesProtected) {
        EXPECT_EQ(folder.read("shared/planted.png"), "planted");
        EXPECT_EQ(statusOf(folder / "shared/planted.png").st_uid, nobody);
    }
    EXPECT_EQ(this->files("shared"), (std::set<std::string>{"chart.png", "planted.png"}));
}

TEST_F(PictureFileTest, AReplacedFileKeepsItsOwnerModeAndAttributes)
{
    mkdir((folder / "charts").c_str(), 0755);
    struct Case {
        const char *what, *name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool acl;
    } cases[] = {
        {"another user's picture", "theirs.png", nobody, nogroup, 0644, false},
        {"set-ID bits on a file whose owner stays", "set-id.png", nobody, nogroup, 06755, false},
        {"an ACL and an attribute of the user's", "shared.png", 0, 0, 0600, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / (std::string("charts/") + c.name);
        folder.write(std::string("charts/") + c.name, "the old picture");
        ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        if (c.acl) {
            const std::string acl = aclForNobody();
            if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
                setxattr(path.c_str(), "user.course", "7B", 2, 0) != 0)
                GTEST_SKIP() << "this file system keeps no ACLs or attributes";
        }
        const std::string aclBefore = attribute(path, "system.posix_acl_access");
        const mode_t modeBefore = statusOf(path).st_mode & 07777;

        RunResult result = run("charts/" + std::string(c.name));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(folder.read(std::string("charts/") + c.name).compare(0, 8, pngStart), 0);
        struct stat after = statusOf(path);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, modeBefore);
        EXPECT_EQ(attribute(path, "system.posix_acl_access"), aclBefore);
        if (c.acl) {
            EXPECT_EQ(attribute(path, "user.course"), "7B");
        }
    }
    EXPECT_EQ(files("charts"), (std::set<std::string>{"theirs.png", "set-id.png", "shared.png"}))
        << "a temporary file was left";

    // A folder whose default ACL would let nobody read new files: the
    // replaced picture, whose old file had no ACL, still has none.
    mkdir((folder / "acl").c_str(), 0755);
    const std::string acl = aclForNobody();
    if (setxattr((folder / "acl").c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) == 0) {
        folder.write("acl/private.png", "the old picture");
        removexattr((folder / "acl/private.png").c_str(), "system.posix_acl_access");
        chmod((folder / "acl/private.png").c_str(), 0600);
        ASSERT_EQ(attribute(folder / "acl/private.png", "system.posix_acl_access"), "");
        RunResult result = run("acl/private.png");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(folder.read("acl/private.png").compare(0, 8, pngStart), 0);
        EXPECT_EQ(attribute(folder / "acl/private.png", "system.posix_acl_access"), "")
            << "the folder's default ACL reached the replaced picture";
        EXPECT_EQ(statusOf(folder / "acl/private.png").st_mode & 07777, 0600u);
    }

    // A file of two names is written into: both names show the picture.
    folder.write("charts/one.png", "the old picture");
    ASSERT_EQ(link((folder / "charts/one.png").c_str(), (folder / "charts/two.png").c_str()), 0);
    RunResult result = run("charts/one.png");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folder.read("charts/two.png").compare(0, 8, pngStart), 0) << "the names were parted";
    EXPECT_EQ(statusOf(folder / "charts/one.png").st_ino, statusOf(folder / "charts/two.png").st_ino);
}

TEST_F(PictureFileTest, AnOrdinaryUserWritesWhereTheShellWould)
{
    // A folder of root's that nobody may write, with a file he may write,
    // with root's set-ID bits; and a folder of his own with a read-only file.
    mkdir((folder / "locked").c_str(), 0755);
    folder.write("locked/chart.png", std::string(100000, 'x'));  // longer than the picture
    chmod((folder / "locked/chart.png").c_str(), 06777);
    chmod((folder / "locked").c_str(), 0555);
    mkdir((folder / "own").c_str(), 0755);
    chown((folder / "own").c_str(), nobody, nogroup);
    folder.write("own/read-only.png", "the old picture");
    chown((folder / "own/read-only.png").c_str(), nobody, nogroup);
    chmod((folder / "own/read-only.png").c_str(), 0444);

    // Written into, as ">" would: the file stays root's, with no set-ID bit.
    RunResult result = run("locked/chart.png", nobody);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string written = folder.read("locked/chart.png");
    EXPECT_EQ(written.compare(0, 8, pngStart), 0);
    EXPECT_EQ(written.compare(written.size() - 8, 8, std::string("IEND\xae\x42\x60\x82", 8)), 0)
        << "the old file's tail was left after the picture";
    struct stat after = statusOf(folder / "locked/chart.png");
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode & 06000, 0u) << "set-ID bits survived a write by another user";
    EXPECT_EQ(files("locked"), std::set<std::string>{"chart.png"});

    // A read-only picture is refused, as ">" refuses it.
    result = run("own/read-only.png", nobody);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, notSaved + "own/read-only.png: Permission denied\n");
    EXPECT_EQ(folder.read("own/read-only.png"), "the old picture");
    EXPECT_EQ(files("own"), std::set<std::string>{"read-only.png"});
    chmod((folder / "locked").c_str(), 0755);
}

TEST_F(PictureFileTest, AFullDiskLeavesTheOldPictureWhole)
{
    // A file of two names is written into; the disk has no room for a
    // picture larger than the old file's.
    mkdir((folder / "small").c_str(), 0755);
    if (mount("tmpfs", (folder / "small").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string where;
        ~Unmount() { umount2(where.c_str(), MNT_DETACH); }
    } unmount{folder / "small"};
    folder.write("small/chart.png", "the old picture");
    ASSERT_EQ(link((folder / "small/chart.png").c_str(), (folder / "small/also.png").c_str()), 0);
    // Twenty bars of different heights: a picture of more than a page.
    std::string twenty;
    for (int value = 1; value <= 20; ++value)
        for (int time = 0; time < value; ++time)
            twenty += std::to_string(value) + "\n";
    folder.write("twenty.txt", twenty);
    {
        std::ofstream fill(folder / "small/fill");
        const std::string block(4096, 'x');
        while (fill.write(block.data(), std::streamsize(block.size())) && fill.flush()) {
        }
    }

    RunResult result = run("small/chart.png", 0, {"-n", "-r", "1:20", "twenty.txt"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, notSaved + "small/chart.png: No space left on device\n");
    EXPECT_EQ(folder.read("small/chart.png"), "the old picture");
    EXPECT_EQ(files("small"), (std::set<std::string>{"chart.png", "also.png", "fill"}));
}

TEST_F(PictureFileTest, AnAppendOnlyFolderKeepsNoTemporaryCopy)
{
    // Files can be added there but not renamed or removed: the picture is
    // written into the old file, and nothing else is left.
    mkdir((folder / "log").c_str(), 0755);
    folder.write("log/chart.png", "the old picture");
    struct AppendOnly {
        int fd;
        explicit AppendOnly(const std::string &where) : fd(open(where.c_str(), O_RDONLY | O_DIRECTORY)) {}
        bool set(int flags) { return fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0; }
        ~AppendOnly()
        {
            set(0);
            close(fd);
        }
    } appendOnly(folder / "log");
    if (!appendOnly.set(FS_APPEND_FL))
        GTEST_SKIP() << "this file system has no append-only folders";

    RunResult result = run("log/chart.png");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(folder.read("log/chart.png").compare(0, 8, pngStart), 0);
    EXPECT_EQ(files("log"), std::set<std::string>{"chart.png"}) << "a temporary copy was left";
}

}  // namespace

namespace {

// Without root: a pipe whose reader leaves, standard output as the picture,
// a name made from a long title.
class PictureStreamTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    void SetUp() override { folder.addExample(); }
};

TEST_F(PictureStreamTest, APipeWhoseReaderLeftIsOneNoticeAndStatusTwo)
{
    // The reader of fd 3's pipe has ended before the picture is written.
    RunResult direct = runToEnd({"/bin/sh", "-c",
                                 "( sleep 0.3; \"$0\" --no-wait -o /dev/fd/3 example.txt 3>&1 >out.txt 2>err.txt;"
                                 " echo $? >status.txt ) | true; cat status.txt",
                                 HISTOGRAM_PROGRAM},
                                folder.path(), "", Environment{{}, {"DISPLAY"}});
    EXPECT_EQ(direct.out, "2\n") << "the run died of SIGPIPE, or did not fail";
    EXPECT_EQ(folder.read("err.txt"), notSaved + "/dev/fd/3: Broken pipe\n");
    EXPECT_EQ(folder.read("out.txt"), exampleReport);
}

TEST_F(PictureStreamTest, APipeThatNobodyReadsLeavesTheRunOpenToAnEndingSignal)
{
    // The picture waits for a reader that never reads; SIGTERM or Ctrl+C
    // ends the run there, as it would end ">" writing into it.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    int reader = open((folder / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // A pipe with no room left.
        int filler = open((folder / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(filler, 0);
        const std::string block(4096, 'x');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        close(filler);
        ChildProcess program({HISTOGRAM_PROGRAM, "--no-wait", "-o", "pipe", "example.txt"}, folder.path(),
                             Environment{{}, {"DISPLAY"}});
        ASSERT_TRUE(program.waitForOutput("For this run the mode is", 10000));
        ASSERT_TRUE(sleepsInCall(program.pid(), program.pid(), writeWaitCalls, 10000)) << "the picture never waited";
        kill(program.pid(), signal);
        EXPECT_EQ(program.wait(5000), 128 + signal);
        char drained[65536];
        while (read(reader, drained, sizeof drained) > 0) {
        }
    }
    close(reader);
}

TEST_F(PictureStreamTest, DashSendsThePictureToStandardOutputAndTheTextToStandardError)
{
    RunResult result =
        runToEnd({HISTOGRAM_PROGRAM, "--no-wait", "-o", "-", "example.txt"}, folder.path(), "", Environment{{}, {"DISPLAY"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.compare(0, 8, pngStart), 0);
    EXPECT_EQ(result.out.compare(result.out.size() - 8, 8, std::string("IEND\xae\x42\x60\x82", 8)), 0);
    EXPECT_EQ(result.err, exampleReport);

    // A terminal would show the picture's bytes: refused.
    ChildProcess atTerminal({HISTOGRAM_PROGRAM, "--no-wait", "-o", "-", "example.txt"}, folder.path(),
                            Environment{{}, {"DISPLAY"}}, Launch{true});
    EXPECT_EQ(atTerminal.wait(10000), 2);
    EXPECT_NE(atTerminal.out().find("histogram: the picture would be written to standard output, which is a terminal"),
              std::string::npos)
        << atTerminal.out();
}

TEST_F(PictureStreamTest, AnotherNameForStandardOutputOrStandardErrorIsRefused)
{
    // Into a pipe, a file and onto a terminal, these names lead where the
    // table or the notices go: the picture would be mixed into it, or replace it.
    const struct {
        const char *name, *stream, *redirect;
    } cases[] = {
        {"/dev/stdout", "standard output", ">"},
        {"/proc/self/fd/1", "standard output", ">"},
        {"/dev/stderr", "standard error", "2>"},
        {"/proc/self/fd/2", "standard error", "2>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refusal = std::string("histogram: \"") + c.name + "\" is where " + c.stream +
                                    " goes: the chart's picture would ";
        const std::string another = "; name another file for the picture\n";
        RunResult piped = runToEnd({HISTOGRAM_PROGRAM, "--no-wait", "-o", c.name, "example.txt"}, folder.path(), "",
                                   Environment{{}, {"DISPLAY"}});
        EXPECT_EQ(piped.status, 2);
        EXPECT_EQ(piped.out, "");
        EXPECT_EQ(piped.err, refusal + "be mixed into what it carries" + another);

        folder.write("stream.txt", "kept\n");
        RunResult toFile = runToEnd({"/bin/sh", "-c",
                                     std::string("\"$0\" --no-wait -o \"$1\" example.txt ") + c.redirect +
                                         "stream.txt; echo $?",
                                     HISTOGRAM_PROGRAM, c.name},
                                    folder.path(), "", Environment{{}, {"DISPLAY"}});
        EXPECT_EQ(toFile.out, "2\n");
        const std::string replaced = refusal + "replace it" + another;
        EXPECT_EQ(toFile.err, std::string(c.redirect) == ">" ? replaced : "");
        EXPECT_EQ(folder.read("stream.txt"), std::string(c.redirect) == ">" ? "" : replaced);
    }
    // A terminal shows the picture's bytes, however it is named: refused.
    for (const char *name : {"/dev/stdout", "/dev/stderr", "/dev/tty"}) {
        SCOPED_TRACE(name);
        ChildProcess atTerminal({HISTOGRAM_PROGRAM, "--no-wait", "-o", name, "example.txt"}, folder.path(),
                                Environment{{}, {"DISPLAY"}}, Launch{true});
        EXPECT_EQ(atTerminal.wait(10000), 2);
        EXPECT_EQ(atTerminal.out().find("PNG"), std::string::npos) << "the picture reached the terminal";
        EXPECT_NE(atTerminal.out().find(std::string("histogram: \"") + name + "\" is "), std::string::npos)
            << atTerminal.out();
        EXPECT_EQ(atTerminal.out().find("Data"), std::string::npos) << "the data was read first";
    }
    // A device that is not a terminal takes both.
    for (const char *name : {"/dev/stdout", "/dev/stderr"}) {
        RunResult discarded = runToEnd({"/bin/sh", "-c", "\"$0\" --no-wait -o \"$1\" example.txt >/dev/null 2>&1; echo $?",
                                        HISTOGRAM_PROGRAM, name},
                                       folder.path(), "", Environment{{}, {"DISPLAY"}});
        EXPECT_EQ(discarded.out, "0\n");
        EXPECT_EQ(discarded.err, "");
    }
}

TEST_F(PictureStreamTest, APictureNamedAfterALongTitleIsShortenedToFit)
{
    // At most 244 bytes of whole characters, then ".png": 122 characters of
    // two bytes, 81 of three (not 81 and a third).
    struct Case {
        const char *character;
        int kept;
    } cases[] = {{"\xc3\xa9", 122}, {"\xe2\x82\xac", 81}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kept);
        std::string title, kept;
        for (int i = 0; i < 200; ++i)
            title += c.character;
        for (int i = 0; i < c.kept; ++i)
            kept += c.character;
        // A display that cannot be reached keeps the picture by its title.
        RunResult result = runToEnd({HISTOGRAM_PROGRAM, "--no-wait", "-t", title, "example.txt"}, folder.path(), "",
                                    Environment{{"DISPLAY=:4093"}, {}});
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.err.find("saved as " + folder.path() + "/" + kept + ".png\n"), std::string::npos)
            << result.err;
        EXPECT_EQ(folder.read(kept + ".png").compare(0, 8, pngStart), 0);
    }
}

}  // namespace
