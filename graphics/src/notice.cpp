#include "notice.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

void notice(const char *format, ...)
{
    // The line is put together first and written in one call, so that the
    // notices of two threads do not interleave.
    char line[1024];
    int length = std::snprintf(line, sizeof line, "%.200s: ", program_invocation_short_name);
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line + length, sizeof line - std::size_t(length), format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "%s\n", line);
}
