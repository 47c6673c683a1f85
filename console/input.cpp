#include "input.h"

#include "descriptor_wait.h"
#include "utf8.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

InputRead readInputByte(unsigned char &byte, int otherFd, int timeoutMs, int fd)
{
    // With nothing else to wait for, the read itself waits: the wait comes
    // only after a read that did not (a descriptor left non-blocking by
    // another user). A run asked to end ends the wait as otherFd would, or
    // the input.
    bool waitFirst = otherFd >= 0 || timeoutMs >= 0;
    for (;;) {
        if (waitFirst) {
            switch (waitFor(fd, POLLIN, otherFd, timeoutMs)) {
            case Readiness::ready:
                break;
            case Readiness::timedOut:
                return InputRead::timedOut;
            case Readiness::otherReady:
                return InputRead::otherReady;
            case Readiness::endAsked:
                return otherFd >= 0 ? InputRead::otherReady : InputRead::end;
            }
        }
        waitFirst = true;
        ssize_t got = read(fd, &byte, 1);
        if (got == 1)
            return InputRead::byte;
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return InputRead::end;
    }
}

// Takes the rest of a key that sends several bytes (an escape sequence or
// a UTF-8 character), which arrives with its first byte; whatever was typed
// after the key stays for the next reader, the shell say.
void takeRestOfKey(unsigned char first, int fd)
{
    const int together = 25;  // ms: the bytes of one key come in one go
    unsigned char next;
    auto takeNext = [&next, fd] { return readInputByte(next, -1, together, fd) == InputRead::byte; };
    if (first == 0x1b) {
        if (!takeNext())
            return;  // Escape alone
        if (next != '[' && next != 'O')
            return;  // Alt and a key
        if (next == 'O') {
            takeNext();
            return;
        }
        // A control sequence: parameters and intermediates, then a final byte.
        while (takeNext() && !(next >= 0x40 && next <= 0x7e)) {
        }
        return;
    }
    for (int i = 1; i < utf8SequenceLength(first) && takeNext(); ++i) {
    }
}
