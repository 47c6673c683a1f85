#include "descriptor_wait.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

// Set once before any other thread exists, then only read.
int (*&endRequestSource())()
{
    static int (*source)() = nullptr;
    return source;
}

int endRequestFd()
{
    return endRequestSource() ? endRequestSource()() : -1;
}

}  // namespace

void setEndRequest(int (*descriptor)())
{
    endRequestSource() = descriptor;
}

bool endRequested()
{
    pollfd request{endRequestFd(), POLLIN, 0};
    return request.fd >= 0 && poll(&request, 1, 0) == 1 && (request.revents & POLLIN);
}

Readiness waitFor(int fd, short events, int otherFd, int timeoutMs)
{
    // poll passes over a negative descriptor.
    pollfd waits[3] = {{fd, events, 0}, {otherFd, POLLIN, 0}, {endRequestFd(), POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int left = timeoutMs;;) {
        int ready = poll(waits, 3, left);
        if (ready < 0 && errno == EINTR) {
            if (timeoutMs >= 0) {
                const auto now = std::chrono::steady_clock::now();
                left = now >= deadline ? 0 : int(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
            }
            continue;
        }
        // A descriptor poll cannot wait for is left to the call that follows.
        if (ready < 0 || waits[0].revents != 0)
            return Readiness::ready;
        if (ready == 0)
            return Readiness::timedOut;
        if (waits[1].revents & POLLIN)
            return Readiness::otherReady;
        if (waits[2].revents & POLLIN)
            return Readiness::endAsked;
        // One that can never turn readable is waited for no more.
        for (pollfd &also : {std::ref(waits[1]), std::ref(waits[2])})
            if (also.revents != 0)
                also.fd = -1;
    }
}

namespace {

// A descriptor of its own for the pipe or terminal open at fd, non-blocking:
// fd's file description is shared with others (the shell, a job's other
// processes), whose flags are not this program's to change. -1 when none
// can be had.
int ownNonBlocking(int fd, const struct stat &file)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int own = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened;
    if (own >= 0 && (fstat(own, &opened) != 0 || opened.st_dev != file.st_dev || opened.st_ino != file.st_ino)) {
        close(own);
        own = -1;
    }
    return own;
}

}  // namespace

namespace {

// Writes data to fd, as writeWaiting does; but for waits: when fd would
// make it wait, it stops there with EAGAIN.
std::size_t writeOut(int fd, const void *data, std::size_t size, bool waiting)
{
    struct stat file;
    const bool known = fstat(fd, &file) == 0;
    const bool socket = known && S_ISSOCK(file.st_mode);
    const bool waits = known && (S_ISFIFO(file.st_mode) || (S_ISCHR(file.st_mode) && isatty(fd)));
    const int own = waits ? ownNonBlocking(fd, file) : -1;
    // Without a descriptor of its own, a pipe is written once ready, with no
    // more than it then takes without waiting.
    const int to = own >= 0 ? own : fd;
    const std::size_t most = waits && own < 0 ? PIPE_BUF : size;
    const char *bytes = static_cast<const char *>(data);
    std::size_t done = 0;
    const int savedErrno = errno;
    while (done < size) {
        if (waits && own < 0 && !waiting) {
            pollfd room{fd, POLLOUT, 0};
            if (poll(&room, 1, 0) != 1) {
                errno = EAGAIN;
                break;
            }
        } else if (waits && own < 0 && waitFor(fd, POLLOUT) == Readiness::endAsked) {
            errno = ECANCELED;
            break;
        }
        const std::size_t part = std::min(size - done, most);
        ssize_t written = socket ? send(to, bytes + done, part, MSG_DONTWAIT) : write(to, bytes + done, part);
        if (written < 0 && errno == EINTR)
            continue;
        // Full, or made non-blocking by others: waited for with the end request.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waiting) {
                errno = EAGAIN;
                break;
            }
            if (waitFor(to, POLLOUT) == Readiness::endAsked) {
                errno = ECANCELED;
                break;
            }
            continue;
        }
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            break;
        }
        done += std::size_t(written);
    }
    if (own >= 0) {
        const int failure = errno;
        close(own);
        errno = done == size ? savedErrno : failure;
    }
    return done;
}

}  // namespace

std::size_t writeWaiting(int fd, const void *data, std::size_t size)
{
    return writeOut(fd, data, size, true);
}

std::size_t writeNow(int fd, const void *data, std::size_t size)
{
    return writeOut(fd, data, size, false);
}

int openWaiting(const char *path, int flags, mode_t mode)
{
    int watch = -1;  // told when someone opens the pipe, once one was found without a reader
    for (;;) {
        int fd = open(path, flags | O_NONBLOCK, mode);
        const int failure = errno;
        if (fd >= 0 || failure != ENXIO || (flags & O_ACCMODE) == O_RDONLY) {
            if (fd >= 0 && !(flags & O_NONBLOCK))
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // its own description
            if (watch >= 0)
                close(watch);
            errno = failure;
            return fd;
        }
        struct stat named;
        if (stat(path, &named) != 0 || !S_ISFIFO(named.st_mode)) {
            if (watch >= 0)
                close(watch);
            errno = failure;  // a socket, say, which no open reaches
            return -1;
        }
        if (watch < 0) {
            // Watched before the next try, so that a reader coming in
            // between is not missed; without a watch, open waits itself.
            watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
            if (watch < 0 || inotify_add_watch(watch, path, IN_OPEN) < 0) {
                if (watch >= 0)
                    close(watch);
                return open(path, flags, mode);
            }
            continue;
        }
        if (waitFor(watch, POLLIN) == Readiness::endAsked) {
            close(watch);
            errno = ECANCELED;
            return -1;
        }
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {
        }
    }
}
