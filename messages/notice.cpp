#include "notice.h"

#include "descriptor_wait.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <mutex>

namespace {

struct NoticeHooks {
    std::mutex lock;  // one notice at a time, hooks included
    void (*before)(void) = nullptr;
    void (*after)(void) = nullptr;
    int fd = STDERR_FILENO;  // where notices go
};

NoticeHooks &hooks()
{
    static NoticeHooks registered;
    return registered;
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

void setNoticeHooks(void (*before)(void), void (*after)(void))
{
    NoticeHooks &registered = hooks();
    std::lock_guard<std::mutex> guard(registered.lock);
    registered.before = before;
    registered.after = after;
}

void setNoticeDescriptor(int fd)
{
    NoticeHooks &registered = hooks();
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

    NoticeHooks &registered = hooks();
    std::lock_guard<std::mutex> guard(registered.lock);
    if (registered.before)
        registered.before();
    std::size_t size = std::strlen(line);
    line[size] = '\n';  // in place of the terminator, which the buffer keeps room for
    // A standard error that cannot be written has nowhere to say so; one
    // that nobody reads holds the notice until the run is asked to end.
    writeWaiting(registered.fd, line, size + 1);
    if (registered.after)
        registered.after();
}
