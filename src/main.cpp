// The entry point: the command line, then the stages in their order.
#include "histogram.h"

#include "datafile.h"

#include "escape.h"
#include "graphics.h"
#include "notice.h"
#include "pause.h"
#include "streams.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char usageLine[] = "usage: histogram [--help] [--version] [FILE]";

enum class Command { run, done, misused };

// Takes the command line: --help and --version answer and end; one operand
// names the data file. Anything else is a misuse, said in one line.
Command readArguments(int argc, char **argv, const char **fileName)
{
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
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
            notice("unknown option \"%s\"; %s", escaped(argument).c_str(), usageLine);
            return Command::misused;
        } else if (*fileName) {
            notice("one file only, not also \"%s\"; %s", escaped(argument).c_str(), usageLine);
            return Command::misused;
        } else {
            *fileName = argument;
        }
    }
    return Command::run;
}

// A failed standard output is reported and ends the process with status 2.
void endForFailedOutput()
{
    if (standardOutputFailed())
        std::_Exit(2);
}

}  // namespace

int main(int argc, char **argv)
{
    int frequency[10];
    int values[valueCapacity];
    int count = 0;
    const char *fileName = nullptr;

    keepStandardStreamsOpen();
    // A file size limit then fails a write with EFBIG, which is reported as
    // a failed standard output (status 2) or a failed picture, instead of
    // ending the process with SIGXFSZ; one the process was started to
    // ignore stays ignored anyway.
    std::signal(SIGXFSZ, SIG_IGN);
    Command command = readArguments(argc, argv, &fileName);
    if (command != Command::run)
        return command == Command::misused ? 2 : standardOutputFailed() ? 2 : 0;
    // Standard input holds the name and then the key: read unbuffered, so
    // that what follows the name stays there for the pause.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    // The window's close button ends the process at once, from the window's
    // thread, through quick_exit, whose handlers run in the reverse order of
    // their registration: first the pause's line is ended and the terminal
    // put back, then a failed standard output is reported.
    std::at_quick_exit(endForFailedOutput);
    std::at_quick_exit(endPauseForExit);
    // The graphics library's notices keep clear of the pause's prompt.
    setnoticehooks(noticeBegins, noticeEnded);

    for (int value = 0; value < 10; ++value)
        frequency[value] = 0;
    char refusal[refusalCapacity];
    if (!readFile(&count, values, fileName, refusal, int(sizeof refusal))) {
        std::printf("%s\n", refusal);
        pauseForKey();
        return standardOutputFailed(refusal) ? 2 : 1;
    }
    mode(frequency, values, count);
    // A key in the chart window ends the pause as a console key does.
    if (pauseForKey(keyfd()) == PauseEnd::otherKey && getch() == 0)
        getch();  // the second half of a key without a character
    closegraph(ALL_WINDOWS);
    return standardOutputFailed() ? 2 : 0;
}
