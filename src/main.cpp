// The entry point: the command line, then the stages in their order.
#include "histogram.h"

#include "ask_file.h"
#include "datafile.h"
#include "picture_file.h"

#include "escape.h"
#include "graphics.h"
#include "notice.h"
#include "pause.h"
#include "streams.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The line that ends every refusal of the command line.
std::string usageLine()
{
    return formatted("usage: %s [--help] [--version] [-n] [-o PICTURE] [FILE]", programName());
}

// What the command line asks for.
struct Arguments {
    const char *fileName = nullptr;     // the data file; null: ask for its name
    bool noCountLine = false;           // the file holds values only
    const char *pictureFile = nullptr;  // where the chart's picture goes when its window closes
};

enum class Command { run, done, misused };

// Takes the command line: --help and --version answer and end; -n and -o
// say how the data file is read and where the chart's picture goes; one
// operand names the data file. Anything else is a misuse, said in one line.
Command readArguments(int argc, char **argv, Arguments &arguments)
{
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        bool option = !operandsOnly && argument[0] == '-' && argument[1] != '\0';
        if (option && std::strcmp(argument, "--") == 0) {
            operandsOnly = true;
        } else if (option && std::strcmp(argument, "--help") == 0) {
            std::printf("Usage: %s [OPTION]... [FILE]\n"
                        "Reads a data file of small integers (a count N, then N values from 0 to 9),\n"
                        "prints how often each of the values 1 to 9 occurs, with a bar of asterisks\n"
                        "per value, draws the same frequencies as a bar chart in a window of its own\n"
                        "and reports the mode. Without FILE it asks for the file's name.\n"
                        "Any key, in the console or in the chart window, then ends it; Ctrl+S in the\n"
                        "chart window keeps the chart as a PNG file.\n"
                        "\n"
                        "  -n, --no-count        the file has no count line: count every value in it\n"
                        "                        (at most 150)\n"
                        "  -o, --output PICTURE  write the chart as a PNG file to PICTURE when its\n"
                        "                        window closes, replacing any file of that name\n"
                        "      --help            show this help and end\n"
                        "      --version         show the version and end\n",
                        programName());
            return Command::done;
        } else if (option && std::strcmp(argument, "--version") == 0) {
            std::printf("%s %s\n", programName(), HISTOGRAM_VERSION);
            return Command::done;
        } else if (option && (std::strcmp(argument, "-n") == 0 || std::strcmp(argument, "--no-count") == 0)) {
            arguments.noCountLine = true;
        } else if (option && (std::strcmp(argument, "-o") == 0 || std::strcmp(argument, "--output") == 0)) {
            if (i + 1 == argc) {
                notice("option \"%s\" needs the name of a file; %s", argument, usageLine().c_str());
                return Command::misused;
            }
            arguments.pictureFile = argv[++i];
        } else if (option && std::strncmp(argument, "--output=", 9) == 0) {
            arguments.pictureFile = argument + 9;
        } else if (option && std::strncmp(argument, "-o", 2) == 0) {
            arguments.pictureFile = argument + 2;
        } else if (option) {
            notice("unknown option \"%s\"; %s", escaped(argument).c_str(), usageLine().c_str());
            return Command::misused;
        } else if (arguments.fileName) {
            notice("one file only, not also \"%s\"; %s", escaped(argument).c_str(), usageLine().c_str());
            return Command::misused;
        } else {
            arguments.fileName = argument;
        }
    }
    if (arguments.pictureFile && !*arguments.pictureFile) {
        notice("the picture's file name is empty; %s", usageLine().c_str());
        return Command::misused;
    }
    return Command::run;
}

// Whether a run that got to its end failed after all: standard output could
// not be written, or the chart's picture could not be written where it was
// asked to go (each said in a notice).
bool runFailed()
{
    bool pictureKept = keepPictureFile();
    bool outputFailed = standardOutputFailed();
    return !pictureKept || outputFailed;
}

// A run ended by the window's close button keeps its picture as a key would,
// and ends with status 2 when it failed.
void endForFailedRun()
{
    if (runFailed())
        std::_Exit(2);
}

}  // namespace

int main(int argc, char **argv)
{
    int frequency[10];
    int values[valueCapacity];
    int count = 0;
    Arguments arguments;

    keepStandardStreamsOpen();
    // A file size limit then fails a write with EFBIG, which is reported as
    // a failed standard output (status 2) or a failed picture, instead of
    // ending the process with SIGXFSZ; one the process was started to
    // ignore stays ignored anyway.
    std::signal(SIGXFSZ, SIG_IGN);
    Command command = readArguments(argc, argv, arguments);
    if (command != Command::run)
        return command == Command::misused ? 2 : standardOutputFailed() ? 2 : 0;
    // Standard input holds the name and then the key: read unbuffered, so
    // that what follows the name stays there for the pause.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    // The window's close button ends the process at once, from the window's
    // thread, through quick_exit, whose handlers run in the reverse order of
    // their registration: first the pause's line is ended and the terminal
    // put back, then the picture is kept and a failed run reported.
    std::at_quick_exit(endForFailedRun);
    std::at_quick_exit(endPauseForExit);
    // The graphics library's notices keep clear of the pause's prompt.
    setnoticehooks(noticeBegins, noticeEnded);

    for (int value = 0; value < 10; ++value)
        frequency[value] = 0;
    FileRead read = readFile(values, arguments.fileName, arguments.noCountLine);
    if (!read.refusal.empty()) {
        std::printf("%s\n", read.refusal.c_str());
        pauseForKey();
        return standardOutputFailed(read.refusal.c_str()) ? 2 : 1;
    }
    count = read.count;
    setPictureFile(arguments.pictureFile);
    mode(frequency, values, count, read.shownName.c_str());
    // A key in the chart window ends the pause as a console key does.
    if (pauseForKey(keyfd()) == PauseEnd::otherKey && getch() == 0)
        getch();  // the second half of a key without a character
    keepPictureFile();
    closegraph(ALL_WINDOWS);
    return runFailed() ? 2 : 0;
}
