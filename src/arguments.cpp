// The command line, read into the run's arguments.
#include "arguments.h"

#include "option_values.h"
#include "picture_file.h"

#include "escape.h"
#include "graphics.h"
#include "notice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>

namespace {

// The line that ends every refusal of the command line.
std::string usageLine()
{
    // The list is kept by hand: an option added to longOptions has to be added here and in
    // helpText too. The text comes back as a temporary string, so a caller uses its c_str() within
    // the same call to notice.
    return formatted("usage: %s [--help] [--version] [-n] [-c COLUMN] [--by COLUMN] [--separator SEP] [--decimal-comma] "
                     "[-r LO:HI|auto] [-b WIDTH] [--breaks EDGES] "
                     "[--outside refuse|drop|show] [--style screen|report] [--size WxH] [--log] [--percent] [--ymax N] [--stats] [--xlabel TEXT] [--ylabel TEXT] "
                     "[--label NAME]... [--live] [--last N] [-o PICTURE] [--format png|svg|pdf] [-t TITLE] [--no-wait] [FILE]...",
                     programName());
}



// Says why an option's value cannot be used.
Command misusedOption(const char *argument, const std::string &why)
{
    // Only argument is escaped here. why goes in as it is, so whoever builds it escapes what it
    // quotes from the command line first, as takeOption does. The return value lets a caller
    // report and leave in one statement.
    notice("option \"%s\": %s; %s", escaped(argument).c_str(), why.c_str(), usageLine().c_str());
    return Command::misused;
}

// The help, with the program's name for %1$s.
const char helpText[] =
    "Usage: %1$s [OPTION]... [FILE]...\n"
    "Reads a data file of numbers, counts how often each value or bin of\n"
    "values occurs, prints the counts as a table with a bar of asterisks per row,\n"
    "draws them as a bar chart in a window of its own and reports the mode. By\n"
    "default the file holds a count N, then N values from 1 to 9 (zeros left out),\n"
    "at most 150; -n, -r, -b and -c read any other data. Without FILE it asks for\n"
    "the file's name; FILE - is standard input.\n"
    "Any key, in the console or in the chart window, then ends it; Ctrl+S in the\n"
    "chart window keeps the chart as a PNG file. Without FILE the name and the\n"
    "key are read from standard input. With FILE standard input is never read\n"
    "(unless FILE is -): the key is waited for at the terminal the program was\n"
    "started at, and in the chart window; with neither, as in a script run by\n"
    "cron, the program does not wait. A FILE that cannot be used is refused on\n"
    "standard error, without waiting. Several FILEs (up to 8) are compared:\n"
    "counted in the same bins, a count column each in the table and their bars\n"
    "side by side in the chart.\n"
    "\n"
    "  -n, --no-count        the file has no count line: count every value in it,\n"
    "                        any number of them\n"
    "  -c, --column COLUMN   the file is a table (fields separated by commas,\n"
    "                        semicolons or tabs, or else by blanks): count field\n"
    "                        COLUMN of each line, by its number from 1 or its name\n"
    "                        in the header line; empty fields and NA, N/A, NaN or\n"
    "                        null are skipped\n"
    "      --by COLUMN       with -c: compare the rows grouped by field COLUMN (a\n"
    "                        class, a condition), a data set for each of its\n"
    "                        values, up to 8\n"
    "      --separator SEP   the table's fields are separated by SEP: a byte, tab\n"
    "                        or blanks\n"
    "      --decimal-comma   a comma is the values' decimal mark (as it is in a\n"
    "                        table separated by semicolons)\n"
    "  -r, --range LO:HI     report the values LO to HI (LO <= HI, 12 or 2.5 or\n"
    "                        1e3), any number of them; auto: from the smallest\n"
    "                        value in the data to the largest. A wide range is\n"
    "                        grouped into round bins (1, 2 or 5 times a power of\n"
    "                        ten wide). Values with a fractional part are read\n"
    "                        over a range, each in the bin its digits say\n"
    "  -b, --bin WIDTH       group values WIDTH wide (10, or 0.05) into each row\n"
    "                        and bar: a bin holds the values from its lower edge up\n"
    "                        to, not including, its upper one, and HI, when it is\n"
    "                        an edge, has a bin of its own\n"
    "      --breaks EDGES    bins of one's own between the edges EDGES, apart by\n"
    "                        commas (0,50,60,70,80,90,101), each from one edge up\n"
    "                        to, not including, the next; a bar's height is its\n"
    "                        count, however wide its bin\n"
    "      --outside WHAT    a value outside -r's range: refuse (the file), drop\n"
    "                        (it, counting it under the table) or show (it in a\n"
    "                        bar of its own at either end)\n"
    "  -o, --output PICTURE  write the chart to PICTURE when its window closes, as\n"
    "                        PNG, or as SVG or PDF for a name ending in .svg or\n"
    "                        .pdf, replacing a file of that name whole; a device\n"
    "                        or a named pipe is written into; - is standard\n"
    "                        output (the text then goes to standard error)\n"
    "      --format FORMAT   write the picture as png, svg or pdf, whatever its name\n"
    "      --style STYLE     screen (black, a colour a bar, 3-D; the default) or\n"
    "                        report (white, flat bars of one colour that touch,\n"
    "                        for a printed page)\n"
    "      --size WxH        make the chart W by H pixels (640x480), which are a\n"
    "                        PDF picture's points, or give lengths in pt, in, cm\n"
    "                        or mm: 3.5x2.5in fits a column of a paper at 100%%\n"
    "      --log             draw the count axis logarithmic (1, 10, 100, ...), so\n"
    "                        that a count of 1 shows beside a million; the table's\n"
    "                        stars stay linear\n"
    "      --percent         draw each data set's bars as per cent of its values,\n"
    "                        so that sets of different sizes compare\n"
    "      --ymax N          end the count axis at N (per cent with --percent),\n"
    "                        so that charts of separate runs share it\n"
    "      --stats           print under the table how many values there are, the\n"
    "                        smallest, the 25th, 50th (median), 75th, 90th and 99th\n"
    "                        percentiles, the largest, the mean and the standard\n"
    "                        deviation (of a sample: n - 1), each exact from the\n"
    "                        values' digits, of every value read\n"
    "      --label NAME      name a data set NAME in the table and the legend, not\n"
    "                        by its file's name: once for each FILE\n"
    "      --xlabel TEXT     caption the value axis TEXT, not Data\n"
    "      --ylabel TEXT     caption the count axis TEXT, not #\n"
    "  -t, --title TEXT      title the window and the chart TEXT, not Histogram\n"
    "      --no-wait         do not wait for a key: close the chart once drawn\n"
    "      --live            follow FILE as its values come (a pipe from tail -f):\n"
    "                        the table (at a terminal) and the chart show the\n"
    "                        counts so far, a few times a second; Ctrl+C, a key\n"
    "                        in the chart's window or its close button end it\n"
    "      --last N          count the last N values only (with -r)\n"
    "  -h, --help            show this help and end\n"
    "      --version         show the version and end\n"
    "\n"
    "Reaction times in seconds, bins chosen to fit; latencies with their long\n"
    "tail in bars of its own; exam marks from a spreadsheet's column named Mark;\n"
    "masses in grams from a European spreadsheet (10,57 in a ; table):\n"
    "  %1$s -n --range auto reaction_times_s.txt\n"
    "  %1$s -n -r 0:999 --outside show latencies.txt\n"
    "  %1$s -c Mark -r 0:100 marks.csv\n"
    "  %1$s -c Masse_g -r 10:13 -b 0.5 masses.csv\n"
    "  %1$s -c Mark --breaks 0,50,60,70,80,90,101 marks.csv\n"
    "Latencies' percentiles and their long tail; two classes of a table compared\n"
    "as shares; two conditions, their means tested:\n"
    "  %1$s -n -r 0:999 --outside show --stats --log latencies.txt\n"
    "  %1$s -c Mark --by Class -r 0:100 -b 10 --percent marks.csv\n"
    "  %1$s -n -r auto --stats control.txt treated.txt\n"
    "A web server's response times as they come, and those of its last 10,000\n"
    "requests:\n"
    "  tail -f access.log | awk '{print $NF; fflush()}' |\n"
    "      %1$s -n -r 0:999 --outside show --live -\n"
    "  tail -f access.log | awk '{print $NF; fflush()}' |\n"
    "      %1$s -n -r 0:999 --outside show --live --last 10000 -\n";

// The options that have no letter of their own.
enum LongOnly {
    // The numbers start at 256, above every value a char option can have, so that none equals a
    // letter, '?' or ':' as getopt_long returns them. The rest count on from there: noWaitOption
    // is 257, lastOption 274.
    versionOption = 256,
    noWaitOption,
    outsideOption,
    formatOption,
    styleOption,
    xlabelOption,
    ylabelOption,
    separatorOption,
    decimalCommaOption,
    breaksOption,
    logOption,
    statsOption,
    labelOption,
    byOption,
    percentOption,
    ymaxOption,
    sizeOption,
    liveOption,
    lastOption,
};

// With a null flag, getopt_long returns the last field of the row, so --range and -r both arrive
// as 'r' and share one case. Rows may stand in any order, since the index serves only to find the
// name. The row of zeros ends the table and has to stay last.
const option longOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, versionOption},
    {"no-count", no_argument, nullptr, 'n'},
    {"no-wait", no_argument, nullptr, noWaitOption},
    {"column", required_argument, nullptr, 'c'},
    {"separator", required_argument, nullptr, separatorOption},
    {"decimal-comma", no_argument, nullptr, decimalCommaOption},
    {"range", required_argument, nullptr, 'r'},
    {"bin", required_argument, nullptr, 'b'},
    {"breaks", required_argument, nullptr, breaksOption},
    {"log", no_argument, nullptr, logOption},
    {"stats", no_argument, nullptr, statsOption},
    {"label", required_argument, nullptr, labelOption},
    {"by", required_argument, nullptr, byOption},
    {"percent", no_argument, nullptr, percentOption},
    {"ymax", required_argument, nullptr, ymaxOption},
    {"size", required_argument, nullptr, sizeOption},
    {"live", no_argument, nullptr, liveOption},
    {"last", required_argument, nullptr, lastOption},
    {"outside", required_argument, nullptr, outsideOption},
    {"style", required_argument, nullptr, styleOption},
    {"xlabel", required_argument, nullptr, xlabelOption},
    {"ylabel", required_argument, nullptr, ylabelOption},
    {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, formatOption},
    {"title", required_argument, nullptr, 't'},
    {nullptr, 0, nullptr, 0},
};

// What an option that takes a value says when it has none.
const char *missingValue(int option)
{
    // Reached in two ways: from readArguments when the command line ends before the value, and
    // from takeOption when some options are given an empty one. -o and -t are worded in
    // readArguments and do not come here.
    switch (option) {
    case 'r': return "it needs LO:HI or auto";
    case 'b': return "it needs a width";
    case breaksOption: return "it needs the bins' edges, such as 0,50,60,70,80,90,101";
    case 'c': return "it needs a column's number, from 1, or its name";
    case separatorOption: return "it needs a byte, tab or blanks";
    case outsideOption: return "it needs refuse, drop or show";
    case styleOption: return "it needs screen or report";
    case xlabelOption: return "it needs the value axis's caption";
    case ylabelOption: return "it needs the count axis's caption";
    case formatOption: return "it needs png, svg or pdf";
    case labelOption: return "it needs a data set's name";
    case byOption: return "it needs the number, from 1, or the name of the column that groups the rows";
    case ymaxOption: return "it needs the count (or with --percent the per cent) where the count axis ends";
    case sizeOption: return "it needs the chart's width and height, such as 800x600 or 9x7cm";
    case lastOption: return "it needs how many of the last values are counted";
    // Each row of longOptions that requires a value has its case above, except -o and -t; this
    // text is left for one added without its own.
    default: return "it needs a value";
    }
}

// Takes one option's value into arguments; "" or why it cannot be used.
std::string takeOption(int option, const char *value, Arguments &arguments)
{
    // value is null for an option that takes none, so those cases must not touch it. Column names,
    // the size and the axis top are kept as pointers into argv, which has to outlive arguments. A
    // flag may be set before its value is parsed, because a refusal ends the reading anyway.
    switch (option) {
    case 'n':
        arguments.noCountLine = true;
        arguments.shaped = true;
        return "";
    case noWaitOption: arguments.noWait = true; return "";
    case 'r':
        // -r, -b, --breaks and --outside all write into the one arguments.range. Its bins are
        // fitted only at the end of readArguments, when all of them have been read.
        arguments.rangeGiven = arguments.shaped = true;
        return parseRange(value, arguments.range);
    case 'b': arguments.shaped = arguments.widthGiven = true; return parseBinWidth(value, arguments.range);
    case breaksOption:
        // Kept apart from rangeGiven, so that readArguments can still tell --breaks from -r when
        // it refuses the two together.
        arguments.breaksGiven = arguments.shaped = true;
        return parseBreaks(value, arguments.range);
    case outsideOption: arguments.shaped = true; return parseOutside(value, arguments.range);
    case 'c':
        arguments.column = value;
        arguments.shaped = true;
        // getopt_long accepts an empty word as a value (-c "", say from an unset shell variable);
        // it gets the same answer as a missing one.
        return *value ? "" : missingValue(option);
    case separatorOption:
        arguments.shaped = true;
        // The words are tried before the single byte, and the length is tested before strchr,
        // which would find the ending NUL for an empty value. So ";" is taken as it is, while a
        // character of two UTF-8 bytes, such as "§", has length 2 and is refused.
        if (std::strcmp(value, "tab") == 0)
            arguments.separator = '\t';
        else if (std::strcmp(value, "blanks") == 0 || std::strcmp(value, "blank") == 0)
            arguments.separator = blanksSeparate;
        else if (std::strlen(value) == 1 && !std::strchr("\"\r\n", *value))
            arguments.separator = *value;
        else
            return "\"" + escaped(value) + "\" is no separator: a byte (not a quote), tab or blanks";
        return "";
    case decimalCommaOption: arguments.decimalComma = arguments.shaped = true; return "";
    case logOption: arguments.chart.logCounts = true; return "";
    case statsOption: arguments.stats = true; return "";
    case sizeOption:
        // Kept as text and parsed after the loop, because parseSize needs the picture's format,
        // which -o or --format may give further along the line.
        arguments.size = value;
        arguments.shaped = true;
        return *value ? "" : missingValue(option);
    case percentOption:
        arguments.chart.percent = arguments.shaped = true;
        return "";
    case liveOption: arguments.live = arguments.shaped = true; return "";
    case lastOption: arguments.shaped = true; return parseLast(value, arguments.last);
    case ymaxOption:
        // Kept as text until the loop is over, so that --ymax 50 --percent and --percent --ymax 50
        // are parsed with the same chart settings.
        arguments.countTop = value;
        arguments.shaped = true;
        return *value ? "" : missingValue(option);
    case byOption:
        arguments.groupColumn = value;
        arguments.shaped = true;
        return *value ? "" : missingValue(option);
    case labelOption:
        // Refused before it is added: the list holds no empty name, and its length is later
        // compared with the number of files.
        if (!*value)
            return missingValue(option);
        // The one option here that gathers its values: each --label adds a name, in the order
        // given, where a second --title replaces the first.
        arguments.labels.push_back(value);
        return "";
    // An empty name passes here and is refused in readArguments after the loop.
    case 'o': arguments.pictureFile = value; return "";
    case 't': arguments.title = value; return "";
    case formatOption:
        // The comparison is exact, so "PNG" in capitals is refused. The words accepted are the
        // extensions pictureExtension gives, but the refusal below spells them out and has to be
        // kept in step.
        for (int format : {PNG_PICTURE, SVG_PICTURE, PDF_PICTURE})
            if (std::strcmp(value, pictureExtension(format)) == 0) {
                // A format set here wins over the file name: readArguments asks pictureFormatOf
                // only while the format is below 0.
                arguments.pictureFormat = format;
                return "";
            }
        return "\"" + escaped(value) + "\" is none of png, svg and pdf";
    case styleOption:
        // Both words are checked first, so that the choice below needs one test: what is not
        // report can only be screen.
        if (std::strcmp(value, "report") != 0 && std::strcmp(value, "screen") != 0)
            return "\"" + escaped(value) + "\" is neither screen nor report";
        arguments.chart.style = std::strcmp(value, "report") == 0 ? ChartStyle::report : ChartStyle::screen;
        return "";
    case xlabelOption:
        // Any text is taken, an empty one too; the flag beside it records that the option was
        // given, which the text alone could not show.
        arguments.chart.valueAxis = value;
        arguments.captionGiven = true;
        return "";
    case ylabelOption:
        arguments.chart.countAxis = value;
        arguments.countCaptionGiven = true;
        return "";
    // Each option that readArguments passes on has its case above. One added to longOptions
    // without a case would end here and be accepted without any effect.
    default: return "";
    }
}

}  // namespace

// --help and --version answer and end; the other options say how the data
// file is read, how the chart is drawn and where its picture goes, and
// whether to wait; one operand names the data file. Anything else is a
// misuse, said in one line.
Command readArguments(int argc, char **argv, Arguments &arguments)
{
    // The loop takes each option by itself; what depends on several options is checked after it,
    // when their order no longer matters. The first misuse writes its notice and returns, leaving
    // arguments partly filled. getopt_long keeps its place in the global optind, which is not
    // reset here, so this is to be called once per process.
    opterr = 0;  // each refusal is said here, in the program's words
    for (;;) {
        // Set afresh each time round, because getopt_long writes it only for a long option. Left
        // over from --log in "--log -b x", it would make the refusal of -b name --log.
        int longIndex = -1;
        // The colon at the front makes a missing value come back as ':' and not as '?', which
        // stands for an unknown option. GNU getopt_long moves operands behind the options, so
        // options after a FILE are read too, unless POSIXLY_CORRECT is set; a lone "-" counts as
        // an operand.
        const int option = getopt_long(argc, argv, ":hnc:r:b:o:t:", longOptions, &longIndex);
        if (option == -1)
            break;
        // The option as its long or its letter's name.
        const std::string named = longIndex >= 0 ? std::string("--") + longOptions[longIndex].name
                                                 : std::string("-") + char(option);
        // Answered at once: a mistake further along the line is not seen, one before it has
        // already ended the run. helpText is itself the printf format, so a per cent sign in it
        // has to be doubled, as in "100%%".
        if (option == 'h') {
            std::printf(helpText, programName());
            return Command::done;
        }
        if (option == versionOption) {
            std::printf("%s %s\n", programName(), HISTOGRAM_VERSION);
            return Command::done;
        }
        if (option == '?') {
            // For an unknown letter optopt holds it, so "-nx" is reported as "-x". For an unknown
            // or ambiguous long name optopt is 0, and the word just passed, argv[optind - 1], is
            // shown whole: "--foo=3" as typed.
            const std::string unknown = optopt ? std::string("-") + char(optopt) : std::string(argv[optind - 1]);
            notice("unknown option \"%s\"; %s", escaped(unknown.c_str()).c_str(), usageLine().c_str());
            return Command::misused;
        }
        if (option == ':') {
            // A value is missing only when the option is the last word, for otherwise the next
            // word is taken as the value, even one that starts with a dash. The word is shown as
            // typed, so "-nr" appears whole, while optopt says that r is the one lacking.
            const char *lacking = argv[optind - 1];
            if (optopt == 'o')
                notice("option \"%s\" needs the name of a file; %s", escaped(lacking).c_str(), usageLine().c_str());
            else if (optopt == 't')
                notice("option \"%s\" needs a title; %s", escaped(lacking).c_str(), usageLine().c_str());
            else
                return misusedOption(lacking, missingValue(optopt));
            return Command::misused;
        }
        // optarg is null for an option without a value. A refusal uses the name from the table, so
        // an abbreviated --sep is reported as --separator.
        const std::string why = takeOption(option, optarg, arguments);
        if (!why.empty())
            return misusedOption(named.c_str(), why);
    }
    bool standardInput = false;
    // By now optind is at the first operand, all options having been passed.
    for (int operand = optind; operand < argc; ++operand) {
        // Tested before the name is added, so the list never exceeds mostDataSets and the notice
        // names the first file too many.
        if (int(arguments.fileNames.size()) == mostDataSets) {
            notice("%d files at the most, not also \"%s\"; %s", mostDataSets, escaped(argv[operand]).c_str(),
                   usageLine().c_str());
            return Command::misused;
        }
        const bool dash = std::strcmp(argv[operand], "-") == 0;
        // Standard input can be read through only once, so a second "-" would find nothing left to
        // count.
        if (dash && standardInput) {
            notice("standard input (-) is named twice; %s", usageLine().c_str());
            return Command::misused;
        }
        standardInput = standardInput || dash;
        arguments.fileNames.push_back(argv[operand]);
    }
    // fileName repeats the first of fileNames; without an operand it keeps the value it came with.
    if (!arguments.fileNames.empty())
        arguments.fileName = arguments.fileNames[0];
    if (arguments.countTop) {
        const std::string why = parseCountTop(arguments.countTop, arguments.chart);
        if (!why.empty())
            return misusedOption("--ymax", why);
    }
    // The test is for exactly one FILE, so --live without any is refused as well.
    if (arguments.live && (arguments.fileNames.size() != 1 || arguments.groupColumn)) {
        notice("--live follows one stream: it needs one FILE (- for standard input) and no --by; %s",
               usageLine().c_str());
        return Command::misused;
    }
    if (arguments.last && (arguments.range.automatic || !arguments.rangeGiven || arguments.stats)) {
        notice("--last counts into bins known from the start: it needs -r LO:HI (or --breaks), and goes without "
               "--stats, whose figures are of every value read; %s",
               usageLine().c_str());
        return Command::misused;
    }
    // No FILE at all passes, as the name can still be asked for; more than one does not. Labels
    // are refused because the groups are the column's own values, whose number is not known yet.
    if (arguments.groupColumn && (!arguments.column || arguments.fileNames.size() > 1 || !arguments.labels.empty())) {
        notice("--by groups the rows of one table's column: it needs -c, one FILE and no --label; %s",
               usageLine().c_str());
        return Command::misused;
    }
    // Without a FILE there is still one data set, hence the maximum with 1: a single --label is
    // then right, and two give "2 --label for 1 data set". Two files with one label give "1
    // --label for 2 data sets".
    if (!arguments.labels.empty() && arguments.labels.size() != std::max<std::size_t>(arguments.fileNames.size(), 1)) {
        notice("%zu --label for %zu data set%s: one for each; %s", arguments.labels.size(),
               std::max<std::size_t>(arguments.fileNames.size(), 1), arguments.fileNames.size() > 1 ? "s" : "",
               usageLine().c_str());
        return Command::misused;
    }
    // A null pictureFile means that no picture was asked for, an empty one that -o was given "".
    // This comes before the name is searched for an extension.
    if (arguments.pictureFile && !*arguments.pictureFile) {
        notice("the picture's file name is empty; %s", usageLine().c_str());
        return Command::misused;
    }
    // The picture's format: asked for, or as its name's extension says.
    if (arguments.pictureFormat < 0)
        arguments.pictureFormat = arguments.pictureFile ? pictureFormatOf(arguments.pictureFile) : PNG_PICTURE;
    // Has to follow the choice of format above, which parseSize is given, and come before the room
    // for bars is worked out from the chart's width and height.
    if (arguments.size) {
        const std::string why = parseSize(arguments.size, arguments.pictureFormat, arguments.chart);
        if (!why.empty())
            return misusedOption("--size", why);
    }
    std::string unfitName =
        arguments.pictureFile ? pictureNameRefusal(arguments.pictureFile, arguments.pictureFormat) : "";
    if (!unfitName.empty()) {
        // The refusal goes in through "%s", so that a per cent sign in the file's name is not read
        // as a format.
        notice("%s", unfitName.c_str());
        return Command::misused;
    }
    // breaksGiven, rangeGiven and widthGiven record what was typed, so the clash is found
    // whichever option came first.
    if (arguments.breaksGiven && (arguments.rangeGiven || arguments.range.automatic || arguments.widthGiven)) {
        notice("--breaks gives the bins and their range: -r and -b go without it; %s", usageLine().c_str());
        return Command::misused;
    }
    // Set only after the check above, which would otherwise take --breaks alone for --breaks with
    // -r. From here on the edges count as a range with known bounds, so they go through fitBins
    // below.
    if (arguments.breaksGiven)
        arguments.rangeGiven = true;
    // A range whose bounds are known gets its bins now; an automatic one
    // once the data is read; the usual values need none but their own.
    const bool binned = arguments.rangeGiven || arguments.range.widthGiven || arguments.range.outside != Outside::refuse;
    // Taken from the chart's final size, since the bins are fitted to the bars it has room for;
    // worked out before --size is parsed, it would describe another chart.
    const BarRoom room = chartRoomFor(ChartGeometry::ofSize(arguments.chart.width, arguments.chart.height));
    // Empty both when the bins fit and when there was nothing to fit yet, as with -r auto.
    std::string unfit = arguments.range.automatic || !binned ? "" : fitBins(arguments.range, room);
    if (!unfit.empty()) {
        notice("%s; %s", unfit.c_str(), usageLine().c_str());
        return Command::misused;
    }
    // Reached only when no check has refused: the picture's format is settled, as PNG_PICTURE when
    // no -o or --format was given, and fileNames may still be empty.
    return Command::run;
}
