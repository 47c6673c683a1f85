#include "datafile.h"

#include <cctype>
#include <cstdarg>

namespace {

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
// Once its magnitude is past limit the number is known to be out of range:
// reading stops there and value is limit + 1 with the number's sign.
// numberLine is where the number starts.
NumberRead readNumber(DataFile &data, long long limit, long long &value, int &numberLine)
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
    long long magnitude = 0;
    for (; c != EOF && std::isdigit(c); c = data.next()) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            value = negative ? -(limit + 1) : limit + 1;
            return NumberRead::found;
        }
    }
    if (c != EOF && !std::isspace(c))
        return NumberRead::notWhole;
    if (c == EOF && std::ferror(data.file))
        return NumberRead::unreadable;
    value = negative ? -magnitude : magnitude;
    return NumberRead::found;
}

// Puts the reason into message and reports the failure.
bool fail(char *message, int messageSize, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, std::size_t(messageSize), format, arguments);
    va_end(arguments);
    return false;
}

}  // namespace

bool readData(std::FILE *file, const char *name, int *count, int *values, char *message, int messageSize)
{
    DataFile data{file};
    long long number = 0;
    int line = 0;
    switch (readNumber(data, valueCapacity, number, line)) {
    case NumberRead::found: break;
    case NumberRead::missing: return fail(message, messageSize, "File \"%s\" holds no count of values!", name);
    case NumberRead::notWhole:
        return fail(message, messageSize, "File \"%s\": the count of values on line %d is not a whole number!", name, line);
    case NumberRead::unreadable: return fail(message, messageSize, "File \"%s\" cannot be read!", name);
    }
    if (number > valueCapacity)
        return fail(message, messageSize, "File \"%s\": the count of values on line %d is more than %d!", name, line, valueCapacity);
    *count = int(number);

    for (int i = 0; i < *count; ++i) {
        switch (readNumber(data, largestValue, number, line)) {
        case NumberRead::found: break;
        case NumberRead::missing:
            return fail(message, messageSize, "File \"%s\" ends after line %d, before value %d of %d!", name, data.linesRead(),
                   i + 1, *count);
        case NumberRead::notWhole:
            return fail(message, messageSize, "File \"%s\": value %d of %d on line %d is not a whole number!", name, i + 1, *count,
                   line);
        case NumberRead::unreadable: return fail(message, messageSize, "File \"%s\" cannot be read!", name);
        }
        if (number < 0 || number > largestValue)
            return fail(message, messageSize, "File \"%s\": value %d of %d on line %d is not between 0 and %d!", name, i + 1,
                   *count, line, largestValue);
        values[i] = int(number);
    }
    return true;
}
