// The entry point: the command line, then the stages in their order.
#include "histogram.h"

#include "arguments.h"
#include "ask_file.h"
#include "datafile.h"
#include "picture_file.h"
#include "tally.h"
#include "value_range.h"

#include "descriptor_wait.h"
#include "ending.h"
#include "escape.h"
#include "graphics.h"
#include "notice.h"
#include "pause.h"
#include "streams.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Says that the picture's file is the given file (what it is, a regular
// file or not): writing the picture would replace it, or mix into it.
void refuseToReplace(const char *path, const char *what, const struct stat &file)
{
    notice("\"%s\" is %s: the chart's picture would %s; name another file for the picture",
           escaped(path).c_str(), what, S_ISREG(file.st_mode) ? "replace it" : "be mixed into what it carries");
}

// The end of a run that got to its chart: the picture is kept, the windows
// closed and what is left of standard output written. Status 2 when the
// picture or standard output failed (each said in a notice), else 0.
int endOfRun(PictureFile &picture)
{
    std::string unsaved = picture.keep();
    if (!unsaved.empty())
        notice("%s", unsaved.c_str());
    closegraph(ALL_WINDOWS);
    bool outputFailed = standardOutputFailed();
    return unsaved.empty() && !outputFailed ? 0 : 2;
}

// How long the chart's window waits for its display: HISTOGRAM_DISPLAY_WAIT
// milliseconds (for a slow link, say), else the library's own bound.
void takeDisplayWait()
{
    const char *asked = std::getenv("HISTOGRAM_DISPLAY_WAIT");
    if (!asked || !*asked)
        return;
    const long longest = 600000;
    long milliseconds = 0;
    const char *digit = asked;
    for (; *digit >= '0' && *digit <= '9' && milliseconds <= longest; ++digit)
        milliseconds = milliseconds * 10 + (*digit - '0');
    if (*digit != '\0' || milliseconds < 1 || milliseconds > longest) {
        notice("HISTOGRAM_DISPLAY_WAIT=\"%s\" is no number of milliseconds from 1 to %ld; the usual wait is kept",
               escaped(asked).c_str(), longest);
        return;
    }
    setdisplaywait(int(milliseconds));
}

}  // namespace

int main(int argc, char **argv)
{
    Arguments arguments;

    keepStandardStreamsOpen();
    writeStandardOutputThroughWaits();
    prepareRunEnding();
    Command command = readArguments(argc, argv, arguments);
    if (command != Command::run)
        return command == Command::misused ? 2 : standardOutputFailed() ? 2 : 0;
    takeDisplayWait();
    // "-o -": the picture takes standard output's place, the text goes to
    // standard error.
    const bool pictureToOutput = arguments.pictureFile && std::strcmp(arguments.pictureFile, "-") == 0;
    PictureFile picture(arguments.pictureFile, arguments.title, arguments.pictureFormat);
    std::string noOutput = pictureToOutput ? picture.takeStandardOutput() : "";
    if (!noOutput.empty()) {
        notice("%s", noOutput.c_str());
        return 2;
    }
    struct stat output;
    if (arguments.pictureFile && !pictureToOutput && fstat(STDOUT_FILENO, &output) == 0 &&
        pictureLeadsTo(arguments.pictureFile, output, isatty(STDOUT_FILENO))) {
        refuseToReplace(arguments.pictureFile, "where standard output goes", output);
        return 2;
    }
    // Standard error carries the notices, which the picture would replace or
    // be mixed into; a terminal would show the picture's bytes.
    struct stat errors;
    if (arguments.pictureFile && !pictureToOutput && fstat(STDERR_FILENO, &errors) == 0 &&
        pictureLeadsTo(arguments.pictureFile, errors, isatty(STDERR_FILENO))) {
        refuseToReplace(arguments.pictureFile, "where standard error goes", errors);
        return 2;
    }
    if (arguments.pictureFile && !pictureToOutput && pictureIsTerminal(arguments.pictureFile)) {
        notice("\"%s\" is a terminal: the chart's picture would show there as bytes; name a file for the picture",
               escaped(arguments.pictureFile).c_str());
        return 2;
    }
    // With its file on the command line, a run does not read standard input
    // (but for FILE -, its data): the key comes from the terminal.
    KeysFrom keys = arguments.fileName ? KeysFrom::controllingTerminal : KeysFrom::standardInput;
    // Without FILE, standard input holds the name and then the key: read
    // unbuffered, so that what follows the name stays there for the pause.
    // With FILE - it holds the data alone, read as any file is.
    if (!arguments.fileName)
        std::setvbuf(stdin, nullptr, _IONBF, 0);
    // The chart window's close button asks this thread to end the run: the
    // chart is finished, the pause skipped or ended, and a write that waits
    // for its reader given up.
    setEndRequest(closerequestfd);
    // The graphics library's notices keep clear of the pause's prompt.
    setnoticehook(aroundNotice);

    // One data set a file, or the one whose name is asked for.
    const std::size_t sets = std::max<std::size_t>(arguments.fileNames.size(), 1);
    std::vector<Tally> frequencies(sets, Tally(arguments.range));
    std::vector<Summary> summaries(sets);
    for (std::size_t set = 0; set < sets && arguments.stats; ++set)
        frequencies[set].summariseInto(&summaries[set]);
    ReadRules rules;
    // A column has no count line: every row's field is counted.
    rules.countLine = arguments.noCountLine || arguments.column ? CountLine::none : CountLine::first;
    rules.column = arguments.column;
    rules.separator = arguments.separator;
    rules.decimalMark = arguments.decimalComma ? ',' : '.';
    if (arguments.rangeGiven || arguments.noCountLine || arguments.column)
        rules.mostValues = INT_MAX;
    // The rows of a table split by a column: a tally for each group.
    TallyGroups groups(arguments.range, mostDataSets, arguments.stats);
    if (arguments.groupColumn) {
        rules.groupColumn = arguments.groupColumn;
        rules.groups = &groups;
    }
    ReportRules report;
    report.classic = !arguments.shaped;
    report.chart = arguments.chart;
    report.chart.classic = !arguments.shaped;
    // Shares are in per cent, unless another caption was asked for.
    if (arguments.chart.percent && !arguments.countCaptionGiven)
        report.chart.countAxis = "%";
    const BarRoom room = chartRoomFor(ChartGeometry::ofSize(arguments.chart.width, arguments.chart.height));
    if (arguments.last)
        frequencies[0].keepLast(std::size_t(arguments.last));
    // A stream followed as it comes: its counts so far shown while it waits,
    // until its end, Ctrl+C (which then ends the reading, not the run), a
    // key in the chart's window or its close button.
    LiveScreen screen;
    LiveReading live;
    std::unique_ptr<LiveStops> stops;
    if (arguments.live) {
        screen.toTerminal = isatty(STDOUT_FILENO);
        stops = std::make_unique<LiveStops>();
        live.stopFd = stops->descriptor();
        const char *name = std::strcmp(arguments.fileName, "-") == 0 ? "standard input" : arguments.fileName;
        // name is taken as it is: the lambda outlives this block.
        live.update = [&, name] {
            Tally soFar = frequencies[0];
            if (!soFar.settle(room).empty())
                return;
            showSoFar({&soFar, int(soFar.valuesKept()), name, ""}, arguments.title, report, screen);
            if (isonscreen())
                stops->alsoOn(keyfd());
        };
        rules.live = &live;
    }
    std::vector<FileRead> reads(sets);
    for (std::size_t set = 0; set < sets; ++set) {
        FileRead &read = reads[set];
        read = readFile(frequencies[set], arguments.fileName ? arguments.fileNames[set] : nullptr, rules);
        if (!read.refusal.empty()) {
            // A file named on the command line, as a script names it: the
            // refusal goes where scripts look for it, and with no chart to
            // look at there is no key to wait for.
            if (arguments.fileName) {
                read.refusal[0] = char(std::tolower(static_cast<unsigned char>(read.refusal[0])));
                notice("%s", read.refusal.c_str());
                return 1;
            }
            std::printf("%s\n", read.refusal.c_str());
            if (!arguments.noWait)
                pauseForKey(-1, keys);
            return standardOutputFailed(read.refusal.c_str()) ? 2 : 1;
        }
        if (arguments.pictureFile && !pictureToOutput && read.opened &&
            pictureLeadsTo(arguments.pictureFile, read.file)) {
            refuseToReplace(arguments.pictureFile, "the data file", read.file);
            return 2;
        }
    }
    std::vector<Tally *> settled;
    std::vector<DataSet> dataSets;
    if (groups.groupCount() > 0) {
        for (int group : groups.groupsInOrder()) {
            settled.push_back(&groups.tallyOf(group));
            const std::string &name = groups.nameOf(group);
            dataSets.push_back({&groups.tallyOf(group), groups.valuesIn(group), name.empty() ? "(empty)" : escaped(name.c_str()),
                                reads[0].about + ", group \"" + escaped(name.c_str()) + "\""});
        }
    } else {
        for (std::size_t set = 0; set < sets; ++set) {
            const char *name = arguments.fileName ? arguments.fileNames[set] : "";
            const std::string shown = !arguments.labels.empty()     ? escaped(arguments.labels[set])
                                      : std::strcmp(name, "-") == 0 ? std::string("standard input")
                                                                    : escaped(name);
            settled.push_back(&frequencies[set]);
            const int count = arguments.last ? int(frequencies[set].valuesKept()) : reads[set].count;
            dataSets.push_back({&frequencies[set], count, shown, reads[set].about});
        }
    }
    // Ctrl+C, even one that came with the input's end (a pipeline ended by
    // it), ends the reading, not the run; from now on it ends the run again.
    live.stopped = live.stopped || (stops && stops->interrupted());
    stops.reset();
    eraseSoFar(screen);
    report.chart.redraw = screen.windowOpen;
    report.chart.page = screen.page;
    std::string unfit = Tally::settleTogether(settled, room);
    if (!unfit.empty()) {
        notice("%s: %s", sets == 1 ? reads[0].about.c_str() : "the data", unfit.c_str());
        return 2;
    }
    // An empty column from cut, say: the empty chart would say nothing.
    for (const FileRead &read : reads)
        if ((arguments.noCountLine || arguments.column) && read.count == 0)
            notice("%s holds no values", read.about.c_str());
    // A spreadsheet's column names its values, unless a caption was asked for.
    if (!reads[0].caption.empty() && !arguments.captionGiven)
        report.chart.valueAxis = reads[0].caption.c_str();
    mode(dataSets, arguments.title, report);
    // A key in the chart window ends the pause as a console key does, and
    // so does its close button; at the terminal a window off screen takes
    // no key.
    // A stream ended by its reader, not by its end, has had its pause.
    if (!arguments.noWait && !endRequested() && !live.stopped) {
        int windowKeys = keys == KeysFrom::standardInput || isonscreen() ? keyfd() : -1;
        // A window lost meanwhile leaves no key to wait for there.
        auto windowKeyWaits = [] { return kbhit() != 0 || endRequested(); };
        if (pauseForKey(windowKeys, keys, windowKeyWaits) == PauseEnd::otherKey && !endRequested() && getch() == 0)
            getch();  // the second half of a key without a character
    }
    return endOfRun(picture);
}
