// The entry point and the data file reader.
#include "histogram.h"

#include "graphics.h"
#include "pause.h"

#include <cctype>
#include <climits>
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

enum class NumberRead { found, missing, notWhole, unreadable };

struct DataFile {
    std::FILE *file;
    int line = 1;           // the line being read
    bool lineHasText = false;  // the current line holds more than its start

    int next()
    {
        int c = std::getc(file);
        if (c == '\n') {
            ++line;
            lineHasText = false;
        } else if (c != EOF) {
            lineHasText = true;
        }
        return c;
    }

    // Lines in the file so far: a last line without its line end counts too.
    int linesRead() const { return lineHasText ? line : line - 1; }
};

// Reads a whole number as "%d" does (white space first, an optional sign,
// decimal digits), but white space or the end of the file must follow it.
// Numbers far beyond 32 bits keep a magnitude just large enough to be out
// of any range the caller accepts. numberLine is where the number starts.
NumberRead readNumber(DataFile &data, long long &value, int &numberLine)
{
    int c;
    do
        c = data.next();
    while (c != EOF && std::isspace(c));
    numberLine = data.line;
    if (c == EOF)
        return std::ferror(data.file) ? NumberRead::unreadable : NumberRead::missing;

    bool negative = c == '-';
    if (c == '+' || c == '-')
        c = data.next();
    if (c == EOF || !std::isdigit(c))
        return NumberRead::notWhole;
    const long long saturation = 1000000000000LL;
    long long magnitude = 0;
    for (; c != EOF && std::isdigit(c); c = data.next())
        if (magnitude < saturation)
            magnitude = magnitude * 10 + (c - '0');
    if (c != EOF && !std::isspace(c))
        return NumberRead::notWhole;
    if (c == EOF && std::ferror(data.file))
        return NumberRead::unreadable;
    value = negative ? -magnitude : magnitude;
    return NumberRead::found;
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

    DataFile data{file};
    long long number = 0;
    int line = 0;
    switch (readNumber(data, number, line)) {
    case NumberRead::found: break;
    case NumberRead::missing: refuse(file, "File \"%s\" holds no count of values!\n", name);
    case NumberRead::notWhole:
        refuse(file, "File \"%s\": the count of values on line %d is not a whole number!\n", name, line);
    case NumberRead::unreadable: refuse(file, "File \"%s\" cannot be read!\n", name);
    }
    if (number > valueCapacity)
        refuse(file, "File \"%s\": the count of values on line %d is more than %d!\n", name, line, valueCapacity);
    *count = number < INT_MIN ? INT_MIN : int(number);

    for (int i = 0; i < *count; ++i) {
        switch (readNumber(data, number, line)) {
        case NumberRead::found: break;
        case NumberRead::missing:
            refuse(file, "File \"%s\" ends after line %d, before value %d of %d!\n", name, data.linesRead(),
                   i + 1, *count);
        case NumberRead::notWhole:
            refuse(file, "File \"%s\": value %d of %d on line %d is not a whole number!\n", name, i + 1, *count,
                   line);
        case NumberRead::unreadable: refuse(file, "File \"%s\" cannot be read!\n", name);
        }
        if (number < 0 || number > binCount)
            refuse(file, "File \"%s\": value %d of %d on line %d is not between 0 and %d!\n", name, i + 1,
                   *count, line, binCount);
        values[i] = int(number);
    }
    std::fclose(file);
}

int main()
{
    int frequency[10];
    int values[valueCapacity];
    int count = 0;

    for (int value = 0; value < 10; ++value)
        frequency[value] = 0;
    readFile(&count, values);
    mode(frequency, values, count);
    pauseForKey();
    closegraph(ALL_WINDOWS);
    return 0;
}
