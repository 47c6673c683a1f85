// The console dialogue that obtains the data: the prompt, the file's name,
// the file itself, and the line that says why they cannot be used.
#include "histogram.h"

#include "datafile.h"

#include "escape.h"
#include "input.h"
#include "notice.h"
#include "streams.h"
#include "utf8.h"

#include <editline/readline.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int nameCapacity = 30;  // 29 characters and the terminator
const char namePrompt[] = "Input the file name: ";

enum class NameRead { complete, tooLong, hasNul };

// Reads one line of standard input into name. A line end of "\n" or "\r\n"
// is not part of the name; the end of input ends it too. A longer line is
// consumed to its end and refused, never cut: a cut name would open another
// file.
NameRead readName(char *name)
{
    int heldBack = EOF;  // the byte after a "\r" that did not end the line
    auto nextByte = [&heldBack]() -> int {
        int held = heldBack;
        heldBack = EOF;
        unsigned char byte;
        return held != EOF ? held : readInputByte(byte) == InputRead::byte ? byte : EOF;
    };
    int length = 0;
    bool tooLong = false, hasNul = false;
    for (;;) {
        int c = nextByte();
        if (c == EOF || c == '\n')
            break;
        if (c == '\r') {
            int after = nextByte();
            if (after == '\n')
                break;
            heldBack = after;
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

// Reads the name with a line editor (arrow keys, the usual editing keys,
// Tab completing file names) when a person types it at a terminal; the line
// as typed otherwise.
NameRead promptForName(char *name)
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs(namePrompt, stdout);
        flushStandardOutput();
        return readName(name);
    }
    flushStandardOutput();
    // A completed name gets no blank after it: blanks are part of a name.
    rl_completion_append_character = '\0';
    // The editor reads a terminal left non-blocking as if it had ended:
    // it is made to wait, and left as it was found afterwards.
    int flags = fcntl(STDIN_FILENO, F_GETFL);
    bool nonBlocking = flags >= 0 && (flags & O_NONBLOCK);
    if (nonBlocking)
        fcntl(STDIN_FILENO, F_SETFL, flags & ~O_NONBLOCK);
    char *line = readline(namePrompt);
    if (nonBlocking)
        fcntl(STDIN_FILENO, F_SETFL, flags);
    if (!line) {  // the end of input; the prompt's line is ended
        std::fputs("\n", stdout);
        name[0] = '\0';
        return NameRead::complete;
    }
    bool tooLong = std::strlen(line) > std::size_t(nameCapacity - 1);
    std::snprintf(name, nameCapacity, "%s", line);
    std::free(line);
    return tooLong ? NameRead::tooLong : NameRead::complete;
}

bool isDirectory(std::FILE *file)
{
    struct stat status;
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

bool refuse(char *refusal, int refusalSize, const char *format, ...) __attribute__((format(printf, 3, 4)));

// Puts the line that says why into refusal; false, for the caller to return.
bool refuse(char *refusal, int refusalSize, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(refusal, std::size_t(refusalSize), format, arguments);
    va_end(arguments);
    return false;
}

}  // namespace

bool readFile(int *count, int *values, const char *givenName, char *refusal, int refusalSize)
{
    char typed[nameCapacity];
    const char *name = givenName;
    if (!name) {
        NameRead nameRead = promptForName(typed);
        name = typed;
        if (nameRead == NameRead::tooLong) {
            typed[wholeCharacters(typed, nameCapacity - 1)] = '\0';
            return refuse(refusal, refusalSize, "File name \"%s...\" is longer than %d characters!",
                          escaped(typed).c_str(), nameCapacity - 1);
        }
        if (nameRead == NameRead::hasNul)
            return refuse(refusal, refusalSize, "File name \"%s\" is cut short by a NUL character!",
                          escaped(typed).c_str());
    }
    const std::string shown = escaped(name);

    std::FILE *file = std::fopen(name, "r");
    if (file && isDirectory(file)) {
        std::fclose(file);
        file = nullptr;
    }
    if (!file)
        return refuse(refusal, refusalSize, "File \"%s\" cannot be found or opened!", shown.c_str());

    // The reader's message is the refusal itself, or the text of a notice.
    DataRead read = readData(file, shown.c_str(), count, values, refusal, refusalSize);
    std::fclose(file);
    if (read == DataRead::textIgnored)
        notice("%s", refusal);
    return read != DataRead::refused;
}
