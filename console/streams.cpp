#include "streams.h"

#include "descriptor_wait.h"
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

// Standard output's bytes go to descriptor 1 through the one wait for
// descriptors: a reader that does not read holds them only until the run
// is asked to end.
ssize_t writeStandardOutput(void *, const char *data, std::size_t size)
{
    std::size_t written = writeWaiting(STDOUT_FILENO, data, size);
    // The stream counts what was written; nothing written is its failure.
    return written > 0 ? ssize_t(written) : 0;
}

}  // namespace

void writeStandardOutputThroughWaits()
{
    cookie_io_functions_t calls = {};
    calls.write = writeStandardOutput;
    FILE *stream = fopencookie(nullptr, "w", calls);
    if (!stream)
        return;  // standard output stays as it is, written straight
    std::fflush(stdout);
    // A terminal's lines show as each ends, as stdio shows them there.
    std::setvbuf(stream, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    stdout = stream;
}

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
    errno = 0;
    if (std::fflush(stdout) != 0 && firstOutputError() == 0)
        firstOutputError() = errno ? errno : EIO;
}

bool standardOutputFailed(const char *lostMessage)
{
    flushStandardOutput();
    if (!std::ferror(stdout) && firstOutputError() == 0)
        return false;
    // A write that waited for a reader is stopped when the run is asked to end.
    const bool unread = firstOutputError() == ECANCELED;
    const char *reason = unread               ? "nobody read it before the run was asked to end"
                         : firstOutputError() ? std::strerror(firstOutputError())
                                              : "write error";
    if (lostMessage)
        notice("standard output could not be written (%s): %s", reason, lostMessage);
    else
        notice("standard output could not be written: %s", reason);
    return true;
}
