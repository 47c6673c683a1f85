// The entry point and the console dialogue that obtains the data.
#include "histogram.h"

#include "datafile.h"

#include "graphics.h"
#include "pause.h"
#include "streams.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

const int nameCapacity = 30;  // 29 characters and the terminator

enum class NameRead { complete, tooLong, hasNul };

// Reads one line of standard input into name. A line end of "\n" or "\r\n"
// is not part of the name; the end of input ends it too. A longer line is
// consumed to its end and refused, never cut: a cut name would open another
// file.
NameRead readName(char *name)
{
    int length = 0;
    bool tooLong = false, hasNul = false;
    for (;;) {
        int c = std::getchar();
        if (c == EOF || c == '\n')
            break;
        if (c == '\r') {
            int next = std::getchar();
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

// Prints why the data cannot be used, waits for a key and ends with status 1.
[[noreturn]] void refuse(std::FILE *file, const char *format, ...)
{
    if (file)
        std::fclose(file);
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    pauseForKey();
    std::exit(1);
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
    std::fflush(stdout);
    NameRead nameRead = readName(name);
    if (nameRead == NameRead::tooLong)
        refuse(nullptr, "File name \"%s...\" is longer than %d characters!\n", name, nameCapacity - 1);
    if (nameRead == NameRead::hasNul)
        refuse(nullptr, "File name \"%s\" is cut short by a NUL character!\n", name);

    std::FILE *file = std::fopen(name, "r");
    if (file && isDirectory(file)) {
        std::fclose(file);
        file = nullptr;
    }
    if (!file)
        refuse(nullptr, "File \"%s\" cannot be found or opened!\n", name);

    char message[256];
    if (!readData(file, name, count, values, message, int(sizeof message)))
        refuse(file, "%s\n", message);
    std::fclose(file);
}

int main()
{
    int frequency[10];
    int values[valueCapacity];
    int count = 0;

    keepStandardStreamsOpen();
    for (int value = 0; value < 10; ++value)
        frequency[value] = 0;
    readFile(&count, values);
    mode(frequency, values, count);
    pauseForKey();
    closegraph(ALL_WINDOWS);
    return standardOutputFailed() ? 2 : 0;
}
