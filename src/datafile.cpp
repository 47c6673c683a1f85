#include "datafile.h"

#include <cctype>
#include <cstdarg>

namespace {

enum class NumberRead { found, missing, notWhole, unreadable };

struct DataFile {
    std::FILE *file;
    int line = 1;           // the line being read
    bool lineHasText = false;  // the current line holds more than its start
    int putBack[3] = {};    // bytes read ahead at the start, given back first
    int putBackCount = 0;

    int next()
    {
        int c = putBackCount ? putBack[--putBackCount] : std::getc(file);
        if (c == '\n') {
            ++line;
            lineHasText = false;
        } else if (c != EOF) {
            lineHasText = true;
        }
        return c;
    }

    // Reads past the digits of a number that was left early.
    void skipDigits()
    {
        int c;
        do
            c = next();
        while (c != EOF && std::isdigit(c));
        if (c != EOF)
            putBack[putBackCount++] = c;
    }

    // Lines in the file so far: a last line without its line end counts too.
    int linesRead() const { return lineHasText ? line : line - 1; }
};

// Reads a whole number as "%d" does (white space first, an optional sign,
// decimal digits); unless anythingMayFollow, white space or the end of the
// file must follow it. Once its magnitude is past limit the number is known
// to be out of range: reading stops there and value is limit + 1 with the
// number's sign. numberLine is where the number starts.
NumberRead readNumber(DataFile &data, long long limit, bool anythingMayFollow, long long &value, int &numberLine)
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
    if (c != EOF && !std::isspace(c)) {
        if (!anythingMayFollow)
            return NumberRead::notWhole;
        data.putBack[data.putBackCount++] = c;
    }
    if (c == EOF && std::ferror(data.file))
        return NumberRead::unreadable;
    value = negative ? -magnitude : magnitude;
    return NumberRead::found;
}

// Whether anything but white space is left in the file.
bool textFollows(DataFile &data)
{
    int c;
    do
        c = data.next();
    while (c != EOF && std::isspace(c));
    return c != EOF;
}

enum class Encoding { plain, utf16 };

// Skips a UTF-8 byte-order mark, which some editors write, and recognises
// UTF-16 text by its own.
Encoding skipByteOrderMark(DataFile &data)
{
    int first = std::getc(data.file);
    if (first == 0xFF || first == 0xFE) {
        int second = std::getc(data.file);
        if (second == (first == 0xFF ? 0xFE : 0xFF))
            return Encoding::utf16;
        if (second != EOF)
            data.putBack[data.putBackCount++] = second;
    } else if (first == 0xEF) {
        int second = std::getc(data.file);
        int third = second == 0xBB ? std::getc(data.file) : EOF;
        if (second == 0xBB && third == 0xBF)
            return Encoding::plain;
        if (third != EOF)
            data.putBack[data.putBackCount++] = third;
        if (second != EOF)
            data.putBack[data.putBackCount++] = second;
    }
    if (first != EOF)
        data.putBack[data.putBackCount++] = first;
    return Encoding::plain;
}

// Puts the reason into message and reports the refusal.
DataRead fail(char *message, int messageSize, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, std::size_t(messageSize), format, arguments);
    va_end(arguments);
    return DataRead::refused;
}

}  // namespace

DataRead readData(std::FILE *file, const char *name, int *count, int *values, char *message, int messageSize)
{
    DataFile data{file};
    if (skipByteOrderMark(data) == Encoding::utf16)
        return fail(message, messageSize, "File \"%s\" is UTF-16 text; save it as plain text!", name);
    long long number = 0;
    int line = 0;
    // What follows the last number read is ignored, whatever it is.
    switch (readNumber(data, valueCapacity, true, number, line)) {
    case NumberRead::found: break;
    case NumberRead::missing: return fail(message, messageSize, "File \"%s\" holds no count of values!", name);
    case NumberRead::notWhole:
        return fail(message, messageSize, "File \"%s\": the count of values on line %d is not a whole number!", name, line);
    case NumberRead::unreadable: return fail(message, messageSize, "File \"%s\" cannot be read!", name);
    }
    if (number > valueCapacity)
        return fail(message, messageSize, "File \"%s\": the count of values on line %d is more than %d!", name, line, valueCapacity);
    *count = int(number);
    if (*count < -valueCapacity)
        data.skipDigits();  // a count far below 0 is all one number, not text after it
    if (*count > 0 && data.putBackCount > 0)
        return fail(message, messageSize, "File \"%s\": the count of values on line %d is not a whole number!", name, line);

    for (int i = 0; i < *count; ++i) {
        switch (readNumber(data, largestValue, i == *count - 1, number, line)) {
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

    if (!textFollows(data))
        return DataRead::good;
    if (*count > 0)
        std::snprintf(message, std::size_t(messageSize), "file \"%s\": what follows value %d of %d on line %d is ignored", name,
                      *count, *count, line);
    else
        std::snprintf(message, std::size_t(messageSize), "file \"%s\": what follows the count of values on line %d is ignored",
                      name, line);
    return DataRead::textIgnored;
}
