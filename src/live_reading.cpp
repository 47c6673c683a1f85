// A stream read as its values come, the counts so far shown while it waits.
#include "datafile.h"

#include "descriptor_wait.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

std::size_t LiveReading::readSome(int fd, char *into, std::size_t room)
{
    using Clock = std::chrono::steady_clock;
    for (;;) {
        if (ended)
            return 0;
        // Values came: they are shown once the last showing is updateMs old.
        int timeoutMs = -1;
        if (changed) {
            const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastUpdate);
            if (since.count() >= updateMs) {
                changed = false;
                lastUpdate = Clock::now();
                if (update)
                    update();
                continue;
            }
            timeoutMs = int(updateMs - since.count());
        }
        switch (waitFor(fd, POLLIN, stopFd, timeoutMs)) {
        case Readiness::timedOut: continue;
        case Readiness::otherReady:
        case Readiness::endAsked:
            stopped = ended = true;
            return 0;
        case Readiness::ready: break;
        }
        const ssize_t got = read(fd, into, room);
        if (got > 0) {
            changed = true;
            return std::size_t(got);
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            error = errno;
        ended = true;
        return 0;
    }
}
