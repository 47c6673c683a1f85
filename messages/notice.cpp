#include "notice.h"

#include "descriptor_wait.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <mutex>

namespace {

struct Notices {
    std::mutex lock;  // one notice at a time, its hook included
    void (*around)(void (*)(void *), void *) = nullptr;
    int fd = STDERR_FILENO;  // where notices go
    // What threads that never wait for standard error left of their notices,
    // written before any other; kept without allocating, as a notice may
    // say that memory ran out.
    char pending[32768];
    std::size_t pendingSize = 0;
};

Notices &notices()
{
    static Notices registered;
    return registered;
}

thread_local bool waitsForStandardError = true;

// Under the lock: what is pending, waiting for it to be taken.
void writePending(Notices &registered)
{
    writeWaiting(registered.fd, registered.pending, registered.pendingSize);
    registered.pendingSize = 0;  // what is not taken now never will be
}

struct NoticeLine {
    Notices &registered;
    const char *text;
    std::size_t size;
};

// Writes a notice's line, under the lock: after what is pending; from a
// thread that never waits, only what standard error takes now, the rest
// kept for later (or, when there is no room for it, waited for).
void writeLine(void *context)
{
    NoticeLine &line = *static_cast<NoticeLine *>(context);
    Notices &registered = line.registered;
    if (waitsForStandardError || line.size > sizeof registered.pending - registered.pendingSize) {
        writePending(registered);
        writeWaiting(registered.fd, line.text, line.size);
        return;
    }
    std::memcpy(registered.pending + registered.pendingSize, line.text, line.size);
    registered.pendingSize += line.size;
    const std::size_t taken = writeNow(registered.fd, registered.pending, registered.pendingSize);
    // What a full standard error did not take waits; what one that cannot
    // be written refused is dropped.
    const bool full = taken < registered.pendingSize && errno == EAGAIN;
    const std::size_t kept = full ? registered.pendingSize - taken : 0;
    std::memmove(registered.pending, registered.pending + taken, kept);
    registered.pendingSize = kept;
}

}  // namespace

const char *programName()
{
    return program_invocation_short_name;
}

std::string formatted(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The measuring pass uses up its argument list, so the writing pass needs a copy.
    va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    return text;
}

void setNoticeHook(void (*around)(void (*writeNotice)(void *), void *notice))
{
    Notices &registered = notices();
    std::lock_guard<std::mutex> guard(registered.lock);
    registered.around = around;
}

void noticesNeverWait()
{
    waitsForStandardError = false;
}

void writePendingNotices()
{
    Notices &registered = notices();
    std::lock_guard<std::mutex> guard(registered.lock);
    writePending(registered);
}

void setNoticeDescriptor(int fd)
{
    Notices &registered = notices();
    std::lock_guard<std::mutex> guard(registered.lock);
    registered.fd = fd;
}

void notice(const char *format, ...)
{
    char line[8192];
    int length = std::snprintf(line, sizeof line, "%.200s: ", programName());
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line + length, sizeof line - std::size_t(length), format, arguments);
    va_end(arguments);

    std::size_t size = std::strlen(line);
    line[size] = '\n';  // in place of the terminator, which the buffer keeps room for
    Notices &registered = notices();
    NoticeLine written{registered, line, size + 1};
    // A standard error that cannot be written has nowhere to say so; one
    // that nobody reads holds the notice until the run is asked to end.
    std::lock_guard<std::mutex> guard(registered.lock);
    if (registered.around)
        registered.around(writeLine, &written);
    else
        writeLine(&written);
}
