#include "input.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

InputRead readInputByte(unsigned char &byte, int otherFd, int timeoutMs)
{
    pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {otherFd, POLLIN, 0}};
    for (;;) {
        int ready = poll(waits, otherFd >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return InputRead::end;
        if (ready == 0)
            return InputRead::timedOut;
        if (otherFd >= 0 && (waits[1].revents & POLLIN))
            return InputRead::otherReady;
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 1)
            return InputRead::byte;
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return InputRead::end;
    }
}
