#include "picture_file.h"

#include "escape.h"
#include "graphics.h"
#include "notice.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

// The one picture file of a run. Its state outlives main, since the close
// button writes it from an at_quick_exit handler on the window's thread.
struct PictureFile {
    std::mutex lock;  // held while the file is written
    std::string path;
    std::string title;
    bool done = false;
    bool written = false;
};

PictureFile &pictureFile()
{
    static PictureFile file;
    return file;
}

// The file a path names once symbolic links are followed, as ">" and cp
// write it: the path itself when it is no link, the link's target (which
// need not exist yet) when it is.
std::string targetOf(const std::string &path)
{
    std::string target = path;
    for (int links = 0; links < 40; ++links) {
        struct stat status;
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return target;
        char next[4096];
        ssize_t length = readlink(target.c_str(), next, sizeof next - 1);
        if (length < 0)
            return target;
        next[length] = '\0';
        // A relative target lies in the link's own folder.
        std::string::size_type slash = target.rfind('/');
        target = next[0] == '/' || slash == std::string::npos ? std::string(next) : target.substr(0, slash + 1) + next;
    }
    return target;
}

// Creates a temporary file beside path that no one else has, for the
// picture to be renamed over it; -1 with errno when none can be made.
int createTemporary(const std::string &path, std::string &temporary)
{
    const std::string folder = path.substr(0, path.rfind('/') + 1);  // "" when path names no folder
    const std::string stem = folder + ".histogram-" + std::to_string(getpid()) + "-";
    for (int number = 1; number <= 100000; ++number) {
        temporary = stem + std::to_string(number) + ".png";
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The signals that end a run while the temporary file exists are held
// back on this thread until it is renamed or removed, so that none is left.
class EndingSignalsHeld {
public:
    EndingSignalsHeld()
    {
        sigset_t ending;
        sigemptyset(&ending);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2})
            sigaddset(&ending, signal);
        pthread_sigmask(SIG_BLOCK, &ending, &previous);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld &) = delete;
    EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;

private:
    sigset_t previous;
};

// Writes the picture to a regular file at path, replacing one there whole:
// it is written beside it under a name of its own, put on the disk, and
// renamed over it, so that a write that fails leaves the old file as it
// was and no partial one. Returns 0, or the errno value of the failure.
int replaceWithPicture(const std::string &path, const struct stat *old)
{
    EndingSignalsHeld held;
    std::string temporary;
    int fd = createTemporary(path, temporary);
    if (fd < 0)
        return errno;
    // The new file may be read by whoever could read the old one, and no one else.
    if (old) {
        if (fchown(fd, uid_t(-1), old->st_gid) != 0) {
            // Not a member of the old file's group: the group keeps no access it did not have.
        }
        fchmod(fd, old->st_mode & 07777);
    }
    int failure = writepicture(fd);
    if (failure == 0 && fsync(fd) != 0)
        failure = errno;
    if (close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && rename(temporary.c_str(), path.c_str()) != 0)
        failure = errno;
    if (failure != 0)
        unlink(temporary.c_str());
    return failure;
}

// Writes the picture straight into a device or a named pipe.
int writeIntoStream(const std::string &path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    int failure = writepicture(fd);
    if (close(fd) != 0 && failure == 0)
        failure = errno;
    return failure;
}

// Writes the picture where path leads; the reason when it cannot.
bool writePictureTo(const std::string &path, std::string &reason)
{
    // stat follows every link, /proc's and /dev/fd's to a pipe too.
    struct stat old;
    bool exists = stat(path.c_str(), &old) == 0;
    int failure;
    if (exists && (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode))) {
        failure = writeIntoStream(path);
    } else if (exists && !S_ISREG(old.st_mode)) {
        // A folder, a socket or a block device is not for a picture to replace.
        reason = S_ISDIR(old.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return false;
    } else {
        failure = replaceWithPicture(targetOf(path), exists ? &old : nullptr);
    }
    if (failure == 0)
        return true;
    reason = failure == ENOMEM ? "out of memory" : std::strerror(failure);
    return false;
}

}  // namespace

bool pictureNameFits(const char *path)
{
    const char *dot = std::strrchr(path, '.');
    if (!dot || std::strchr(dot, '/'))
        return true;
    for (const char *other : {"jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp", "svg", "pdf", "eps", "ps"}) {
        if (strcasecmp(dot + 1, other) == 0) {
            notice("the picture is written as PNG, so \"%s\" would hold PNG data under the name of another "
                   "format (.%s); use a name ending in .png",
                   escaped(path).c_str(), escaped(dot + 1).c_str());
            return false;
        }
    }
    return true;
}

bool pictureWouldReplace(const char *path, const struct stat &file, const char *what)
{
    struct stat picture;
    if (stat(path, &picture) != 0 || !S_ISREG(picture.st_mode) || picture.st_dev != file.st_dev ||
        picture.st_ino != file.st_ino)
        return false;
    notice("\"%s\" is %s: the chart's picture would replace it; name another file for the picture",
           escaped(path).c_str(), what);
    return true;
}

void setPictureFile(const char *path, const char *title)
{
    PictureFile &file = pictureFile();
    std::lock_guard<std::mutex> guard(file.lock);
    file.path = path ? path : "";
    file.title = title ? title : "";
}

bool keepPictureFile()
{
    PictureFile &file = pictureFile();
    std::lock_guard<std::mutex> guard(file.lock);
    if (file.done || file.path.empty())
        return file.written || file.path.empty();
    file.done = true;
    picturekept();
    std::string reason;
    try {
        file.written = writePictureTo(file.path, reason);
    } catch (const std::bad_alloc &) {
        reason = "out of memory";
    }
    if (!file.written)
        notice("window \"%s\" could not be saved as %s: %s", escaped(file.title.c_str()).c_str(),
               escaped(file.path.c_str()).c_str(), reason.c_str());
    return file.written;
}
