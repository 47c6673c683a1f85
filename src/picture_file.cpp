#include "picture_file.h"

#include "descriptor_wait.h"
#include "escape.h"
#include "graphics.h"
#include "new_file.h"
#include "ending.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <new>
#include <string>
#include <climits>
#include <cstdio>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int opened) : fd(opened) {}
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
};

// Closes fd, giving the first failure of the write and the close.
int closeAfter(int failure, Descriptor &file)
{
    int closed = close(file.fd);
    file.fd = -1;
    return failure == 0 && closed != 0 ? errno : failure;
}

// The picture's bytes, made once in memory (a few kilobytes): every way of
// keeping them is a write of this buffer.
struct PictureBytes {
    unsigned char *data = nullptr;
    unsigned long size = 0;
    PictureBytes() = default;
    ~PictureBytes() { std::free(data); }
    PictureBytes(const PictureBytes &) = delete;
    PictureBytes &operator=(const PictureBytes &) = delete;
};

// Writes all of the picture to fd at its offset, waiting for a reader until
// the run is asked to end (ECANCELED). Returns 0, or the errno value of the
// failure.
int writeAll(int fd, const PictureBytes &picture)
{
    return writeWaiting(fd, picture.data, picture.size) == picture.size ? 0 : errno;
}

// Writes all of the picture at the start of a regular file. Returns 0, or
// the errno value of the failure.
int writeAtStart(int fd, const PictureBytes &picture)
{
    for (std::size_t done = 0; done < picture.size;) {
        ssize_t written = pwrite(fd, picture.data + done, picture.size - done, off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        done += std::size_t(written);
    }
    return 0;
}

// Writes the picture into an existing file itself, as ">" does: in one
// call, then the file cut to its length, so that it keeps its owner,
// group, mode, links and attributes. Returns 0, or the errno value of the
// failure.
int writeInPlace(int fd, const PictureBytes &picture)
{
    // The room is taken before the first byte is overwritten, so that a full
    // disk refuses the picture and leaves the old one whole; a file system
    // that cannot reserve room is written as before.
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(picture.size)) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    int failure = writeAtStart(fd, picture);
    if (failure == 0 && ftruncate(fd, off_t(picture.size)) != 0)
        failure = errno;
    if (failure == 0 && fsync(fd) != 0 && errno != EINVAL)
        failure = errno;
    return failure;
}

// Gives a new file the extended attributes of another, ACLs among them,
// and no others; false when one cannot be read or set.
bool copyAttributes(int from, int to)
{
    auto names = [](int fd, std::vector<char> &list) {
        ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;  // none can exist here
        list.resize(std::size_t(size));
        size = flistxattr(fd, list.data(), list.size());
        list.resize(size < 0 ? 0 : std::size_t(size));
        return size >= 0;
    };
    std::vector<char> oldNames, newNames;
    if (!names(from, oldNames) || !names(to, newNames))
        return false;
    auto holds = [](const std::vector<char> &list, const char *name) {
        for (std::size_t at = 0; at < list.size(); at += std::strlen(list.data() + at) + 1)
            if (std::strcmp(list.data() + at, name) == 0)
                return true;
        return false;
    };
    // What the folder's default ACL gave the new file, the old one lacked.
    for (std::size_t at = 0; at < newNames.size(); at += std::strlen(newNames.data() + at) + 1)
        if (!holds(oldNames, newNames.data() + at) && fremovexattr(to, newNames.data() + at) != 0)
            return false;
    std::vector<char> value;
    for (std::size_t at = 0; at < oldNames.size(); at += std::strlen(oldNames.data() + at) + 1) {
        const char *name = oldNames.data() + at;
        ssize_t size = fgetxattr(from, name, nullptr, 0);
        if (size < 0)
            return false;
        value.resize(std::size_t(size));
        size = fgetxattr(from, name, value.data(), value.size());
        if (size < 0 || fsetxattr(to, name, value.data(), std::size_t(size), 0) != 0)
            return false;
    }
    return true;
}

// Whether files may be added to the folder but none renamed or removed
// there (chattr +a): a temporary file could then be neither renamed over
// the old one nor taken away again.
bool appendOnly(int folder)
{
    Descriptor opened(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    return opened.fd >= 0 && ioctl(opened.fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

enum class Replaced { done, failed, notHere };

// Replaces the regular file open at fd whole: the picture is written beside
// it under a name of its own, given the old file's owner, group, mode and
// extended attributes, put on the disk and renamed over it, so that a write
// that fails leaves the old file as it was. The file's place is the one the
// kernel opened, never a name resolved here. notHere when the new file
// could not be made just like the old one (another owner, an attribute, a
// folder not ours to write in, more than one link, a file mounted on its
// own): the caller then writes into the file itself.
Replaced replaceBeside(int fd, const struct stat &old, const PictureBytes &picture, int format, int &failure)
{
    if (old.st_nlink != 1)
        return Replaced::notHere;
    char where[64], path[PATH_MAX + 1];
    std::snprintf(where, sizeof where, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(where, path, sizeof path - 1);
    if (length <= 0 || path[0] != '/')
        return Replaced::notHere;
    path[length] = '\0';
    char *slash = std::strrchr(path, '/');
    const std::string name = slash + 1;
    const std::string folderPath = slash == path ? "/" : std::string(path, slash);
    Descriptor folder(open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // The name must still lead to the file opened, in that folder.
    auto stillThere = [&] {
        struct stat named;
        return folder.fd >= 0 && fstatat(folder.fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
               named.st_dev == old.st_dev && named.st_ino == old.st_ino;
    };
    if (!stillThere() || appendOnly(folder.fd))
        return Replaced::notHere;

    std::string temporary;
    Descriptor made(createNumberedFile(
        folder.fd,
        [format](int number) {
            return ".histogram-" + std::to_string(getpid()) + "-" + std::to_string(number) + "." +
                   pictureExtension(format);
        },
        0600, temporary));
    if (made.fd < 0)
        return Replaced::notHere;
    auto removeTemporary = [&] { unlinkat(folder.fd, temporary.c_str(), 0); };
    struct stat fresh;
    bool sameOwners = fstat(made.fd, &fresh) == 0 && fresh.st_uid == old.st_uid && fresh.st_gid == old.st_gid;
    // The owner first: changing it clears set-ID bits, which the old mode
    // then gives back only to a file of the same owner.
    if ((!sameOwners && fchown(made.fd, old.st_uid, old.st_gid) != 0) || fchmod(made.fd, old.st_mode & 07777) != 0 ||
        !copyAttributes(fd, made.fd)) {
        removeTemporary();
        return Replaced::notHere;
    }
    failure = writeAll(made.fd, picture);
    if (failure == 0 && fsync(made.fd) != 0)
        failure = errno;
    failure = closeAfter(failure, made);
    if (failure != 0) {
        removeTemporary();
        return Replaced::failed;
    }
    if (!stillThere() || renameat(folder.fd, temporary.c_str(), folder.fd, name.c_str()) != 0) {
        removeTemporary();
        return Replaced::notHere;
    }
    return Replaced::done;
}

// Writes the picture into a file this run has just created (open at file,
// named path); a write that fails leaves no file.
int writeNewFile(Descriptor &file, const std::string &path, const PictureBytes &picture)
{
    struct stat created;
    if (fstat(file.fd, &created) != 0)
        return errno;
    int failure = writeAll(file.fd, picture);
    if (failure == 0 && fsync(file.fd) != 0)
        failure = errno;
    failure = closeAfter(failure, file);
    if (failure != 0) {
        // Removed through the name the kernel opened, only if it still is that file.
        struct stat named;
        if (stat(path.c_str(), &named) == 0 && named.st_dev == created.st_dev && named.st_ino == created.st_ino)
            unlink(path.c_str());
    }
    return failure;
}

// Whether path is a link whose target does not exist (yet).
bool danglingLink(const std::string &path)
{
    struct stat link, target;
    return lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && stat(path.c_str(), &target) != 0 &&
           errno == ENOENT;
}

// Writes the picture where path leads, as the kernel resolves it: into a
// device or a named pipe; over a regular file, replacing it whole or, when
// that cannot keep what it is, writing into it; a new file where nothing
// is. The name is opened as ">" opens it, with O_CREAT (but without
// O_TRUNC, as the old content must survive a failure), so that the kernel
// applies every rule it keeps for such opens: a file or a named pipe that
// another user planted in a sticky folder is refused. Returns 0, or the
// errno value of the failure (EISDIR, ENODEV for what is no file of a
// picture's kind). The ending signals wait while a file is made or
// replaced; a pipe or a device, which may wait for its reader, is written
// with a broken pipe alone held back.
int writeWherePathLeads(const std::string &path, const PictureBytes &picture, int format)
{
    const int flags = O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC;
    {
        EndingSignalsHeld held;
        Descriptor created(open(path.c_str(), flags | O_EXCL, 0666));
        // A dangling link: the kernel creates its target, if it lets the link
        // be followed; a file that came there meanwhile is not new.
        if (created.fd < 0 && errno == EEXIST && danglingLink(path)) {
            created.fd = open(path.c_str(), flags, 0666);
            struct stat status;
            if (created.fd >= 0 && (fstat(created.fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != 0)) {
                close(created.fd);
                created.fd = -1;
                errno = EEXIST;
            }
        }
        if (created.fd >= 0)
            return writeNewFile(created, path, picture);
        if (errno != EEXIST)
            return errno;
    }
    // A named pipe waits for its reader, or for the run to be asked to end.
    Descriptor file(openWaiting(path.c_str(), flags, 0666));
    if (file.fd < 0)
        return errno;
    struct stat status;
    if (fstat(file.fd, &status) != 0)
        return errno;
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
        EndingSignalsHeld held(SignalsHeld::brokenPipe);
        return closeAfter(writeAll(file.fd, picture), file);
    }
    if (!S_ISREG(status.st_mode))
        return ENODEV;
    EndingSignalsHeld held;
    int failure = 0;
    switch (replaceBeside(file.fd, status, picture, format, failure)) {
    case Replaced::done: return closeAfter(0, file);
    case Replaced::failed: return failure;
    case Replaced::notHere: break;
    }
    return closeAfter(writeInPlace(file.fd, picture), file);
}

}  // namespace

const char *pictureExtension(int format)
{
    return format == SVG_PICTURE ? "svg" : format == PDF_PICTURE ? "pdf" : "png";
}

int pictureFormatOf(const char *path)
{
    const char *dot = std::strrchr(path, '.');
    if (!dot || std::strchr(dot, '/'))
        return PNG_PICTURE;
    for (int format : {SVG_PICTURE, PDF_PICTURE})
        if (strcasecmp(dot + 1, pictureExtension(format)) == 0)
            return format;
    return PNG_PICTURE;
}

std::string pictureNameRefusal(const char *path, int format)
{
    const char *dot = std::strrchr(path, '.');
    if (!dot || std::strchr(dot, '/'))
        return "";
    const std::string extension = escaped(dot + 1);
    const char *written = format == SVG_PICTURE ? "SVG" : format == PDF_PICTURE ? "PDF" : "PNG";
    auto refusal = [&] {
        return std::string("the picture is written as ") + written + ", so \"" + escaped(path) +
               "\" would hold " + written + " data under the name of another format (." + extension +
               "); use a name ending in ." + pictureExtension(format);
    };
    for (const char *other : {"jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp", "avif", "heic", "ico", "eps", "ps",
                              "svgz", "emf", "wmf", "ppm", "pgm", "pbm", "pnm", "xpm"})
        if (strcasecmp(dot + 1, other) == 0)
            return refusal();
    for (int named : {PNG_PICTURE, SVG_PICTURE, PDF_PICTURE})
        if (strcasecmp(dot + 1, pictureExtension(named)) == 0 && named != format)
            return refusal();
    return "";
}

bool pictureLeadsTo(const char *path, const struct stat &file, bool fileIsTerminal)
{
    // The file the kernel opens by that name, links followed as it allows.
    Descriptor named(open(path, O_PATH | O_CLOEXEC));
    struct stat picture;
    if (named.fd < 0 || fstat(named.fd, &picture) != 0 || picture.st_dev != file.st_dev ||
        picture.st_ino != file.st_ino)
        return false;
    // A device other than a terminal (/dev/null, say) takes both.
    return S_ISREG(picture.st_mode) || S_ISFIFO(picture.st_mode) || S_ISSOCK(picture.st_mode) ||
           (S_ISCHR(picture.st_mode) && fileIsTerminal);
}

bool pictureIsTerminal(const char *path)
{
    struct stat named;
    if (stat(path, &named) != 0 || !S_ISCHR(named.st_mode))
        return false;
    // Opened as the picture would be, but never made the controlling terminal.
    Descriptor device(open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    return device.fd >= 0 && isatty(device.fd);
}

PictureFile::PictureFile(const char *path, const char *title, int format)
    : path(path ? path : ""), title(title ? title : ""), format(format)
{
}

PictureFile::~PictureFile()
{
    if (stream >= 0)
        close(stream);
}

std::string PictureFile::takeStandardOutput()
{
    if (isatty(STDOUT_FILENO))
        return "the picture would be written to standard output, which is a terminal; name a file, or send "
               "standard output to one or to a pipe";
    stream = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (stream < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return std::string("standard output cannot be kept for the picture: ") + std::strerror(errno);
    return "";
}

std::string PictureFile::keep()
{
    // Without a display named and with its table going to a file or a pipe
    // (cron, a script), a run's table is its output: a picture drawn off
    // screen is kept only when asked for. At a terminal a person expected
    // the chart, and a display that failed was meant to show it.
    if (path.empty() && !displayset() && !isatty(STDOUT_FILENO))
        ownpicture();
    if (path.empty())
        return "";
    ownpicture();
    std::string reason;
    try {
        PictureBytes picture;
        int failure = getpicture(format, &picture.data, &picture.size);
        if (failure == 0 && path == "-") {
            EndingSignalsHeld held(SignalsHeld::brokenPipe);
            failure = writeAll(stream, picture);
        } else if (failure == 0) {
            failure = writeWherePathLeads(path, picture, format);
        }
        if (failure == 0)
            return "";
        reason = failure == ENOMEM      ? "out of memory"
                 : failure == ENODEV    ? "not a regular file"
                 : failure == ECANCELED ? "nobody read it before the run was asked to end"
                                        : std::strerror(failure);
    } catch (const std::bad_alloc &) {
        reason = "out of memory";
    }
    return "window \"" + escaped(title.c_str()) + "\" could not be saved as " +
           (path == "-" ? "standard output" : escaped(path.c_str())) + ": " + reason;
}
