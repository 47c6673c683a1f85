#include "picture_file.h"

#include "histogram.h"

#include "escape.h"
#include "graphics.h"
#include "notice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The one picture file of a run. Its state outlives main, since the close
// button writes it from an at_quick_exit handler on the window's thread.
struct PictureFile {
    std::mutex lock;  // held while the file is written
    std::string path;
    bool done = false;
    bool written = false;
};

PictureFile &pictureFile()
{
    static PictureFile file;
    return file;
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

// Writes the picture to path, replacing a file there whole: it is written
// beside it under a name of its own, put on the disk, and renamed over it,
// so that a write that fails leaves the old file as it was and no partial
// one. Returns false with the reason when it could not be written.
bool replaceWithPicture(const std::string &path, std::string &reason)
{
    // A folder or a device there is not for a picture to replace.
    struct stat old;
    bool replacing = stat(path.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        reason = S_ISDIR(old.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return false;
    }
    std::string temporary;
    int fd = createTemporary(path, temporary);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // The new file may be read by whoever could read the old one, and no one else.
    if (replacing)
        fchmod(fd, old.st_mode & 07777);
    int failure = writepicture(fd);
    if (failure == 0 && fsync(fd) != 0)
        failure = errno;
    if (close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && rename(temporary.c_str(), path.c_str()) != 0)
        failure = errno;
    if (failure == 0)
        return true;
    reason = failure == ENOMEM ? "out of memory" : std::strerror(failure);
    unlink(temporary.c_str());
    return false;
}

}  // namespace

void setPictureFile(const char *path)
{
    PictureFile &file = pictureFile();
    std::lock_guard<std::mutex> guard(file.lock);
    file.path = path ? path : "";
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
        file.written = replaceWithPicture(file.path, reason);
    } catch (const std::bad_alloc &) {
        reason = "out of memory";
    }
    if (!file.written)
        notice("window \"%s\" could not be saved as %s: %s", chartTitle, escaped(file.path.c_str()).c_str(),
               reason.c_str());
    return file.written;
}
