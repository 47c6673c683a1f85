// The entry point and the console dialogue that obtains the data.
#include "histogram.h"

#include "datafile.h"

#include "graphics.h"
#include "pause.h"
#include "streams.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int nameCapacity = 30;  // 29 characters and the terminator

enum class NameRead { complete, tooLong, hasNul };

// The next byte of standard input, waiting for it when standard input was
// left non-blocking; EOF at its end.
int nextInputByte()
{
    for (;;) {
        errno = 0;
        int c = std::getchar();
        if (c != EOF || !std::ferror(stdin) || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return c;
        std::clearerr(stdin);
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        poll(&input, 1, -1);
    }
}

// The length of the longest start of a UTF-8 text, at most limit bytes,
// that ends between two characters.
int wholeCharacters(const char *text, int limit)
{
    int length = limit;
    // Back over continuation bytes to the start of the last character, and
    // keep that character only if it is complete.
    int start = length;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > 0) {
        unsigned char lead = static_cast<unsigned char>(text[start - 1]);
        int size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (start - 1 + size > length)
            length = start - 1;
    }
    return length;
}

// Reads one line of standard input into name. A line end of "\n" or "\r\n"
// is not part of the name; the end of input ends it too. A longer line is
// consumed to its end and refused, never cut: a cut name would open another
// file.
NameRead readName(char *name)
{
    int length = 0;
    bool tooLong = false, hasNul = false;
    for (;;) {
        int c = nextInputByte();
        if (c == EOF || c == '\n')
            break;
        if (c == '\r') {
            int next = nextInputByte();
            if (next == '\n')
                break;
            std::ungetc(next, stdin);
        }
        if (c == '\0')
            hasNul = true;
        if (length < nameCapacity - 1)
            name[length++] = char(c);
        else
            tooLong = true;
    }
    name[length] = '\0';
    return tooLong ? NameRead::tooLong : hasNul ? NameRead::hasNul : NameRead::complete;
}

// Prints why the data cannot be used, waits for a key and ends with status
// 1, or with status 2 and the reason on standard error when standard output
// has failed.
[[noreturn]] void refuse(std::FILE *file, const char *format, ...)
{
    if (file)
        std::fclose(file);
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    std::printf("%s\n", message);
    pauseForKey();
    std::exit(standardOutputFailed(message) ? 2 : 1);
}

bool isDirectory(std::FILE *file)
{
    struct stat status;
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void readFile(int *count, int *values)
{
    char name[nameCapacity];
    std::fputs("Input the file name: ", stdout);
    flushStandardOutput();
    NameRead nameRead = readName(name);
    if (nameRead == NameRead::tooLong)
        refuse(nullptr, "File name \"%.*s...\" is longer than %d characters!", wholeCharacters(name, nameCapacity - 1),
               name, nameCapacity - 1);
    if (nameRead == NameRead::hasNul)
        refuse(nullptr, "File name \"%s\" is cut short by a NUL character!", name);

    std::FILE *file = std::fopen(name, "r");
    if (file && isDirectory(file)) {
        std::fclose(file);
        file = nullptr;
    }
    if (!file)
        refuse(nullptr, "File \"%s\" cannot be found or opened!", name);

    char message[256];
    DataRead read = readData(file, name, count, values, message, int(sizeof message));
    if (read == DataRead::refused)
        refuse(file, "%s", message);
    if (read == DataRead::textIgnored)
        std::fprintf(stderr, "histogram: %s\n", message);
    std::fclose(file);
}

int main()
{
    int frequency[10];
    int values[valueCapacity];
    int count = 0;

    keepStandardStreamsOpen();
    // Standard input holds the name and then the key: read unbuffered, so
    // that what follows the name stays there for the pause.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    // Whichever way the process ends early (the window's close button), a
    // failed standard output is reported and ends it with status 2.
    std::at_quick_exit([] {
        if (standardOutputFailed())
            std::_Exit(2);
    });
    for (int value = 0; value < 10; ++value)
        frequency[value] = 0;
    readFile(&count, values);
    mode(frequency, values, count);
    pauseForKey();
    closegraph(ALL_WINDOWS);
    return standardOutputFailed() ? 2 : 0;
}
