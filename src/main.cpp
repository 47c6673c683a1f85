// The entry point and the console dialogue that obtains the data.
#include "histogram.h"

#include "datafile.h"

#include "graphics.h"
#include "pause.h"
#include "streams.h"

#include <editline/readline.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int nameCapacity = 30;  // 29 characters and the terminator
const int shownCapacity = 1024;  // a name as messages show it
const char namePrompt[] = "Input the file name: ";
const char usageLine[] = "usage: histogram [--help] [--version] [FILE]";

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

// A name as messages show it: control characters (escape, tab, carriage
// return...) written out as \t, \r or \ooo, so that a name printed back
// can never drive the terminal. A name too long for shown is cut.
void escapeControls(const char *name, char *shown)
{
    int length = 0;
    for (const char *c = name; *c && length < shownCapacity - 5; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '\t')
            length += std::snprintf(shown + length, 3, "\\t");
        else if (byte == '\r')
            length += std::snprintf(shown + length, 3, "\\r");
        else if (byte == '\n')
            length += std::snprintf(shown + length, 3, "\\n");
        else if (byte < 0x20 || byte == 0x7f)
            length += std::snprintf(shown + length, 5, "\\%03o", byte);
        else
            shown[length++] = char(byte);
    }
    shown[length] = '\0';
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

}  // namespace

void readFile(int *count, int *values, const char *givenName)
{
    char typed[nameCapacity];
    char shown[shownCapacity];
    const char *name = givenName;
    if (!name) {
        NameRead nameRead = promptForName(typed);
        name = typed;
        if (nameRead == NameRead::tooLong) {
            typed[wholeCharacters(typed, nameCapacity - 1)] = '\0';
            escapeControls(typed, shown);
            refuse(nullptr, "File name \"%s...\" is longer than %d characters!", shown, nameCapacity - 1);
        }
        if (nameRead == NameRead::hasNul) {
            escapeControls(typed, shown);
            refuse(nullptr, "File name \"%s\" is cut short by a NUL character!", shown);
        }
    }
    escapeControls(name, shown);

    std::FILE *file = std::fopen(name, "r");
    if (file && isDirectory(file)) {
        std::fclose(file);
        file = nullptr;
    }
    if (!file)
        refuse(nullptr, "File \"%s\" cannot be found or opened!", shown);

    char message[shownCapacity + 256];
    DataRead read = readData(file, shown, count, values, message, int(sizeof message));
    if (read == DataRead::refused)
        refuse(file, "%s", message);
    if (read == DataRead::textIgnored)
        std::fprintf(stderr, "histogram: %s\n", message);
    std::fclose(file);
}

namespace {

enum class Command { run, done, misused };

// Takes the command line: --help and --version answer and end; one operand
// names the data file. Anything else is a misuse, said in one line.
Command readArguments(int argc, char **argv, const char **fileName)
{
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        char shown[shownCapacity];
        if (!operandsOnly && std::strcmp(argument, "--") == 0) {
            operandsOnly = true;
        } else if (!operandsOnly && std::strcmp(argument, "--help") == 0) {
            std::printf("Usage: histogram [FILE]\n"
                        "Reads a data file of small integers (a count N, then N values from 0 to 9),\n"
                        "prints how often each of the values 1 to 9 occurs, with a bar of asterisks\n"
                        "per value, draws the same frequencies as a bar chart in a window of its own\n"
                        "and reports the mode. Without FILE it asks for the file's name.\n"
                        "Any key, in the console or in the chart window, then ends it; Ctrl+S in the\n"
                        "chart window keeps the chart as a PNG file.\n"
                        "\n"
                        "  --help     show this help and end\n"
                        "  --version  show the version and end\n");
            return Command::done;
        } else if (!operandsOnly && std::strcmp(argument, "--version") == 0) {
            std::printf("histogram %s\n", HISTOGRAM_VERSION);
            return Command::done;
        } else if (!operandsOnly && argument[0] == '-' && argument[1] != '\0') {
            escapeControls(argument, shown);
            std::fprintf(stderr, "histogram: unknown option \"%s\"; %s\n", shown, usageLine);
            return Command::misused;
        } else if (*fileName) {
            escapeControls(argument, shown);
            std::fprintf(stderr, "histogram: one file only, not also \"%s\"; %s\n", shown, usageLine);
            return Command::misused;
        } else {
            *fileName = argument;
        }
    }
    return Command::run;
}

}  // namespace

int main(int argc, char **argv)
{
    int frequency[10];
    int values[valueCapacity];
    int count = 0;
    const char *fileName = nullptr;

    keepStandardStreamsOpen();
    Command command = readArguments(argc, argv, &fileName);
    if (command != Command::run)
        return command == Command::misused ? 2 : standardOutputFailed() ? 2 : 0;
    // Standard input holds the name and then the key: read unbuffered, so
    // that what follows the name stays there for the pause.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    // Whichever way the process ends early (the window's close button), a
    // failed standard output is reported and ends it with status 2.
    std::at_quick_exit([] {
        if (standardOutputFailed())
            std::_Exit(2);
    });
    // The graphics library's notices keep clear of the pause's prompt.
    setnoticehooks(noticeBegins, noticeEnded);
    for (int value = 0; value < 10; ++value)
        frequency[value] = 0;
    readFile(&count, values, fileName);
    mode(frequency, values, count);
    // A key in the chart window ends the pause as a console key does.
    if (pauseForKey(keyfd()) == PauseEnd::otherKey && getch() == 0)
        getch();  // the second half of a key without a character
    closegraph(ALL_WINDOWS);
    return standardOutputFailed() ? 2 : 0;
}
