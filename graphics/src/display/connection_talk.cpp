/*
 * Swaps descriptor 2 for an in-memory file, while notices go to a duplicate of the real one, until
 * release swaps it back and returns the text.
 */
#include "display/connection_talk.h"

#include "notice.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

ConnectionTalkTaken::ConnectionTalkTaken()
{
    std::fflush(stderr);
    taken = memfd_create("connection-talk", MFD_CLOEXEC);
    saved = taken >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (saved >= 0) {
        setNoticeDescriptor(saved);
        dup2(taken, STDERR_FILENO);
    } else if (taken >= 0) {
        close(taken);  // short of descriptors: the connection needs this one more
        taken = -1;
    }
}

std::string ConnectionTalkTaken::release()
{
    std::string talk;
    if (saved >= 0) {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        // Comes after descriptor 2 is restored and before the duplicate is closed, so that notices
        // keep a working descriptor throughout.
        setNoticeDescriptor(STDERR_FILENO);
        close(saved);
        saved = -1;
        char text[512];
        // Reads from offset 0 because writes through descriptor 2 moved the offset it shares with
        // taken; at most 511 bytes are kept.
        ssize_t length = pread(taken, text, sizeof text - 1, 0);
        for (ssize_t i = 0; i < length; ++i)
            talk += text[i] == '\n' ? ' ' : text[i];
        while (!talk.empty() && talk.back() == ' ')
            talk.pop_back();
    }
    if (taken >= 0)
        close(taken);
    taken = -1;
    return talk;
}
