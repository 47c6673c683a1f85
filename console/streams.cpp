#include "streams.h"

#include "ending.h"
#include "notice.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The error of standard output's first failed flush; 0 while none failed.
int &firstOutputError()
{
    static int error = 0;
    return error;
}

}  // namespace

void keepStandardStreamsOpen()
{
    const int modes[3] = {O_RDONLY, O_RDONLY, O_WRONLY};
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open returns the lowest free descriptor, so going upwards it is normally fd itself: with
        // 0 and 1 closed, 0 is filled first and the next open gives 1.
        int opened = open("/dev/null", modes[fd]);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void flushStandardOutput()
{
    StandardOutputWrite writing;
    // Cleared so that a failure that sets no errno is kept as EIO, not as an earlier call's error.
    errno = 0;
    if (std::fflush(stdout) != 0 && firstOutputError() == 0)
        firstOutputError() = errno ? errno : EIO;
}

bool standardOutputFailed(const char *lostMessage)
{
    flushStandardOutput();
    // ferror also catches a write that failed while stdio emptied a full buffer between flushes;
    // no errno may be kept then, and the reason is "write error".
    if (!std::ferror(stdout) && firstOutputError() == 0)
        return false;
    // A write that waited for a reader is stopped when the run is asked to end.
    const bool unread = endAsked() && (firstOutputError() == EAGAIN || firstOutputError() == EINTR);
    const char *reason = unread               ? "nobody read it before the run was asked to end"
                         : firstOutputError() ? std::strerror(firstOutputError())
                                              : "write error";
    if (lostMessage)
        notice("standard output could not be written (%s): %s", reason, lostMessage);
    else
        notice("standard output could not be written: %s", reason);
    return true;
}
