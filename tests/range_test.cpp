// Values in any range and any number of them: the program run as a process,
// without a display, its table, mode lines, notices and status compared
// byte for byte.
#include "child_process.h"
#include "golden.h"
#include "png_read.h"
#include "program_text.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The two digit rows are a ruler read downwards: a row of the table puts its first star in column
// 24, after a label 4 wide and 19 columns for the count, so the lone 5 in column 28 stands over
// the fifth star and the 1 above a 0 in column 33 over the tenth. This text fits a label column of
// 4. Tables with wider labels have their ruler moved right by the same amount, and spell it out in
// their own expected text.
const std::string header = "Data  Frequency       Histogram\n"
                           "                                1    1    2    2\n"
                           "                           5    0    5    0    5\n"
                           "\n";
// Stands between the rows and the sentence naming the mode, and is expected even when no value was
// counted.
const std::string modeIntro = "The mode is the most frequent value.\n";
// What follows a refused option's message. It opens with the "; " that joins the two and closes
// with the line's newline, so message and usage together make one line. An option added to the
// program, or one whose argument is renamed, has to change here too, since the whole text is
// compared.
const std::string usage =
    "; usage: histogram [--help] [--version] [-n] [-c COLUMN] [--by COLUMN] [--separator SEP] [--decimal-comma] [-r LO:HI|auto] [-b WIDTH] [--breaks EDGES] [--outside refuse|drop|show] [--style screen|report] [--size WxH] [--log] [--percent] [--ymax N] [--stats] [--xlabel TEXT] [--ylabel TEXT] [--label NAME]... [--live] [--last N] [-o PICTURE] [--format png|svg|pdf] [-t TITLE] [--no-wait] "
    "[FILE]...\n";

// Gives a bar of n stars. The cast turns n into the string's unsigned size, so n must not be
// negative: a -1 would become a huge length and the constructor would throw.
std::string stars(int n)
{
    return std::string(std::size_t(n), '*');
}


// One run and what it must give. The members are filled by position in the table below, so their
// order here is the order of the values there, and a new member in the middle would shift them.
struct RangeRun {
    // Goes into the trace of a failure. The cases share the same checks in one loop, so without it
    // a failure would not say which case it came from.
    const char *what;
    std::vector<std::string> arguments;  // the data file is data.txt
    std::string data;                    // its bytes, or standard input's
    // Both are whole texts, not extracts. An empty err therefore demands that no notice is
    // printed, and an empty out that a refused run has written no part of a table.
    std::string out, err;
    // In these cases 0 means a table and a chart, with or without a notice; 1 means that the data
    // was refused; 2 means that the bin width asked for cannot be used.
    int status;
};

// Runs the program to its end in the scratch folder, so the plain names data.txt and chart.png in
// the arguments mean files there. The input is handed over as standard input, which matters to a
// case that names "-" as its file. The caller compares the result's out, err and status.
RunResult runProgram(const ScratchFolder &folder, const std::vector<std::string> &arguments, const std::string &input)
{
    // The program itself comes first, as argv[0]; the case's arguments follow in their own order.
    // They are passed as separate strings, so a name or caption with blanks, such as "800 x 600",
    // stays one argument without any quoting.
    std::vector<std::string> argv = {HISTOGRAM_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The outputs are compared byte for byte, so the locale is fixed to C for the child instead of
    // being taken from the machine that runs the tests. DISPLAY is named without a value, as these
    // runs are to work with no display.
    return runToEnd(argv, folder.path(), input, Environment{{"LC_ALL=C"}, {"DISPLAY"}});
}

// Compares complete runs over small and large data. The cases go from accepted ranges, through
// ties and notices, to refusals; the loop below treats them alike and tells them apart by the
// expected status alone.
TEST(Ranges, AnyRangeAndAnyNumberOfValuesGiveTheirTableAndMode)
{
    // 6,000 dice: the stars scaled so that the longest row fits 80 columns.
    std::string dice;
    // The remainder of i by 6, plus 1, goes round 1 to 6, so 6,000 rolls hold exactly 1,000 of
    // each face and all six tie. A newline follows every twentieth value, a blank the others: i =
    // 19 ends the first line, i = 5999 the last. The values are thus spread over 300 lines, which
    // a reader that stops at a line's end would not count in full.
    for (int i = 0; i < 6000; ++i)
        dice += std::to_string(i % 6 + 1) + (i % 20 == 19 ? "\n" : " ");
    // The part of a dice row after its label. Label and count take 23 columns, which leaves 57 for
    // stars. At 17 values a star, 1000 would need about 59; at 18 it is 55.6, drawn as 56, so the
    // row is 79 columns long and 18 is the smallest scale that fits.
    const std::string diceRow = "      1000         " + stars(56) + "\n";
    // The rows for 1 to 9 of the marks "0 10 10 5 0 0 7", where just 5 and 7 occur, once each. The
    // rows for 0 and 10 are left to the cases, which use this text for two spellings of the same
    // range.
    const std::string marks = "   1         0         \n   2         0         \n   3         0         \n"
                              "   4         0         \n   5         1         *\n   6         0         \n"
                              "   7         1         *\n   8         0         \n   9         0         \n";
    // A width asked for with -b or --bin counts its bins from the range's lower end: --bin=3 over
    // the usual 1 to 9 gives 1-3, 4-6 and 7-9. With 0:100 and 25 the last bin starts at 100 and
    // holds that one value, hence its note. The last case is refused with status 2 and names the
    // file, because with "auto" the 1001 bars are known only once the data has been read; a width
    // that is too small for a range given in numbers is refused as an option, with the usage, in a
    // later test.
    const RangeRun runs[] = {
        {"marks out of 10: zeros and tens counted", {"-n", "-r", "0:10", "data.txt"}, "0 10 10 5 0\n0 7",
         header + "   0         3         ***\n" + marks + "  10         2         **\n" + modeIntro +
             "For this run the mode is 0 which occurred 3 times.\n",
         "", 0},
        {"the range's forms", {"-n", "--range=0:10", "data.txt"}, "0 10 10 5 0\n0 7",
         header + "   0         3         ***\n" + marks + "  10         2         **\n" + modeIntro +
             "For this run the mode is 0 which occurred 3 times.\n",
         "", 0},
        {"negative values, with a count line", {"-r-2:2", "data.txt"}, "3 -2 2 -2 -9",
         header + "  -2         2         **\n  -1         0         \n   0         0         \n"
                  "   1         0         \n   2         1         *\n" +
             modeIntro + "For this run the mode is -2 which occurred 2 times.\n",
         "histogram: file \"data.txt\": its count (line 1) is 3, but 1 more value follows; it is ignored. If the "
         "file has no count line, use --no-count.\n",
         0},
        {"the data's own range", {"-n", "-r", "auto", "data.txt"}, "12 9 12 10",
         header + "   9         1         *\n  10         1         *\n  11         0         \n"
                  "  12         2         **\n" +
             modeIntro + "For this run the mode is 12 which occurred 2 times.\n",
         "", 0},
        {"the data's own range from a pipe", {"-n", "--range", "auto", "-"}, "12 9 12 10",
         header + "   9         1         *\n  10         1         *\n  11         0         \n"
                  "  12         2         **\n" +
             modeIntro + "For this run the mode is 12 which occurred 2 times.\n",
         "", 0},
        {"6,000 dice rolls: no ruler for single stars", {"-n", "data.txt"}, dice,
         "Data  Frequency       Histogram (each * stands for 18 values)\n\n   1" + diceRow +
             "   2" + diceRow + "   3" + diceRow + "   4" + diceRow + "   5" + diceRow + "   6" + diceRow +
             "   7         0         \n   8         0         \n   9         0         \n" + modeIntro +
             "For this run the mode is 1 which occurred 1000 times.\n",
         "histogram: file \"data.txt\": the values 1, 2, 3, 4, 5 and 6 each occur 1000 times; the smallest is "
         "reported as the mode\n",
         0},
        {"6,000 values after their count", {"-r", "1:6", "data.txt"}, "6000\n" + dice,
         "Data  Frequency       Histogram (each * stands for 18 values)\n\n   1" + diceRow +
             "   2" + diceRow + "   3" + diceRow + "   4" + diceRow + "   5" + diceRow + "   6" + diceRow + modeIntro +
             "For this run the mode is 1 which occurred 1000 times.\n",
         "histogram: file \"data.txt\": the values 1, 2, 3, 4, 5 and 6 each occur 1000 times; the smallest is "
         "reported as the mode\n",
         0},
        {"bins of a width asked for: the label column widens", {"-n", "-r", "0:100", "-b", "25", "data.txt"},
         "0 4 99 100 100 60",
         "Data   Frequency       Histogram\n"
         "                                 1    1    2    2\n"
         "                            5    0    5    0    5\n"
         "\n"
         " 0-24         2         **\n"
         "25-49         0         \n"
         "50-74         1         *\n"
         "75-99         1         *\n"
         "  100         2         **  (1 value wide, the others 25)\n" +
             modeIntro + "For this run the mode is 0-24 which occurred 2 times.\n",
         "histogram: file \"data.txt\": the bins 0-24 and 100 each hold 2 values; the lowest is reported as the "
         "mode\n",
         0},
        {"bins of the usual values", {"-n", "--bin=3", "data.txt"}, "1 3 4 9 0",
         header + " 1-3         2         **\n 4-6         1         *\n 7-9         1         *\n" + modeIntro +
             "For this run the mode is 1-3 which occurred 2 times.\n",
         "histogram: file \"data.txt\": 1 of its 5 values is 0, which the table and the chart leave out\n", 0},
        {"no value at all in the data's range", {"-n", "-r", "auto", "data.txt"}, " \n",
         header + "   1         0         \n   2         0         \n   3         0         \n"
             "   4         0         \n   5         0         \n   6         0         \n"
             "   7         0         \n   8         0         \n   9         0         \n" +
             modeIntro + "For this run there is no mode: no value was counted.\n",
         "histogram: file \"data.txt\" holds no values\n", 0},
        {"letters clustered, a long option abbreviated", {"-nr5:5", "data.txt"}, "5 5 5",
         header + "   5         3         ***\n" + modeIntro + "For this run the mode is 5 which occurred 3 times.\n", "",
         0},
        {"an unambiguous abbreviation", {"--no-c", "--ran", "5:5", "data.txt"}, "5 5 5",
         header + "   5         3         ***\n" + modeIntro + "For this run the mode is 5 which occurred 3 times.\n", "",
         0},
        {"a range of one value", {"-n", "-r", "5:5", "data.txt"}, "5 5 5",
         header + "   5         3         ***\n" + modeIntro + "For this run the mode is 5 which occurred 3 times.\n", "",
         0},
        {"the last label the widest: the column is as wide", {"-n", "-r", "99998:100000", "data.txt"},
         "99998 100000 100000",
         "Data    Frequency       Histogram\n"
         "                                  1    1    2    2\n"
         "                             5    0    5    0    5\n"
         "\n"
         " 99998         1         *\n"
         " 99999         0         \n"
         "100000         2         **\n" +
             modeIntro + "For this run the mode is 100000 which occurred 2 times.\n",
         "", 0},
        {"a value whose first digit is the largest: read whole, and refused", {"data.txt"}, "2 1 95", "",
         "histogram: file \"data.txt\": value 2 of 2 on line 1, \"95\", is not between 0 and 9!\n", 1},
        {"a value outside the range: refused on standard error", {"-r", "0:10", "data.txt"}, "2\n3 11", "",
         "histogram: file \"data.txt\": value 2 of 2 on line 2, \"11\", is not between 0 and 10! To leave such "
         "values out or count them apart, use --outside drop or --outside show.\n",
         1},
        {"a 10 with --no-count alone: the way to read it", {"-n", "data.txt"}, "3 10", "",
         "histogram: file \"data.txt\": value 2 on line 1, \"10\", is not between 0 and 9! For other values, use "
         "--range.\n",
         1},
        {"151 values after their count, without a range", {"data.txt"}, "151\n" + repeat("1 ", 151), "",
         "histogram: file \"data.txt\": the count of values on line 1, \"151\", is more than 150! To read more "
         "values, use --range.\n",
         1},
        {"a width that needs more bars than the window has pixels for, with the data's range",
         {"-n", "-r", "auto", "-b", "1", "data.txt"}, "0 1000", "",
         "histogram: file \"data.txt\": a bin width of 1 gives 1001 bars for the values 0 to 1000, more than the "
         "chart can show; use --bin 5 or more\n",
         2},
    };
    // One folder serves all the cases, so what a case leaves there is visible to the next:
    // data.txt is written afresh in each round and chart.png removed at its end.
    ScratchFolder folder;
    for (const RangeRun &run : runs) {
        SCOPED_TRACE(run.what);
        folder.write("data.txt", run.data);
        // A copy, as the case is const and the picture's option has yet to be added.
        std::vector<std::string> arguments = run.arguments;
        // Put in front because the case's own arguments already end with the data file, so the
        // options stay ahead of it. Each case thereby asks for a picture, the refused ones too,
        // which lets the check below show that they leave none.
        arguments.insert(arguments.begin(), {"-o", "chart.png"});
        // The same bytes are in data.txt and on standard input, so one loop serves the cases that
        // name the file and the one that names "-". A case that reads the file leaves its input
        // unused.
        RunResult result = runProgram(folder, arguments, run.data);
        EXPECT_EQ(result.out, run.out);
        EXPECT_EQ(result.err, run.err);
        EXPECT_EQ(result.status, run.status);
        PalettePicture picture;
        // Works in both directions: a run with status 0 must leave a PNG that can be read, and a
        // refused run must leave nothing readable under that name. Comparing the two truth values
        // spares a branch for the refused cases.
        EXPECT_EQ(readPalettePng(folder / "chart.png", picture), run.status == 0) << "the chart is kept when drawn";
        // Without this a chart drawn by one case would still be there for a refused case after it,
        // and the check above would find a picture that the refused run did not make. After a
        // refused run there is no such file; remove then fails, and its result is ignored.
        std::remove((folder / "chart.png").c_str());
    }
}

TEST(Ranges, BinnedDataAsPeopleChartIt)
{
    // Whole runs over the data a lab, a class and a server keep: round bins,
    // values outside the range, negative bins, a spreadsheet's column, and
    // tables that fit 80 columns.

    std::string everyValue0To99;
    // One value a line, each once, so a bin's count equals the number of values it covers. Over
    // 1:95 that makes the expected counts easy to check: 1-4 holds 4, the eighteen bins from 5-9
    // to 90-94 hold 5 each, 95 holds 1, and outside are 0 on the one side and 96 to 99 on the
    // other.
    for (int value = 0; value < 100; ++value)
        everyValue0To99 += std::to_string(value) + "\n";

    // The bins between the first and the last of the long tail's data.
    const std::string tailMiddle =
        "  50-99         0         \n"
        "100-149         0         \n"
        "150-199         0         \n"
        "200-249         0         \n"
        "250-299         0         \n"
        "300-349         0         \n"
        "350-399         0         \n"
        "400-449         0         \n"
        "450-499         2         **\n"
        "500-549         0         \n"
        "550-599         0         \n"
        "600-649         0         \n"
        "650-699         0         \n"
        "700-749         0         \n"
        "750-799         0         \n"
        "800-849         0         \n"
        "850-899         0         \n"
        "900-949         0         \n";
    // Bins the program chooses have their edges at multiples of their width. With "auto" the ends
    // are rounded outwards: 175 to 2500 in bins of 200 starts at 0 and ends at 2599, and no bin is
    // narrower. A range given in numbers cuts them instead: 1:95 in bins of 5 starts with 1-4 and
    // ends with 95 alone, both with a note of their width. The bars < and > for values outside
    // carry no such note, and one appears only where it has a value to show.
    struct BinnedRun {
        // Stars are scaled by the smallest whole number that keeps the longest row, its note
        // included, within 80 columns. 57 values fill the row exactly (23 + 57 = 80) and need no
        // scale. 149 at 3 values a star is 49.7, drawn as 50, and 151 is 50.3, also 50. A value
        // that occurs once still gets a star. With a note of 31 columns and labels 5 wide, 300
        // values at 12 a star give 24 + 25 + 31 = 80; at 11 a star they would need 82.
        const char *what;
        // Without the data file, unlike the cases of the first test: the loop appends the name
        // from the member file. The option -n is there where the data is a plain list with no
        // count line; the cases that pick a column with -c do without it.
        std::vector<std::string> arguments;
        // The name is part of the case because notices quote it. In the spreadsheet case the blank
        // line between the rows is passed over without a word, while the row of Lee, whose Mark is
        // empty, is the 1 row that the notice counts. The values left are 8, 10 and 8.
        std::string data, file;
        // The first heading comes from --xlabel if given, else from the name of the column, else
        // it is Data: with both, "Score" wins over "Mark", and a column without a header row stays
        // Data. A long caption is shortened and a tab in it written as two characters, so
        // "Reaction time\t(seconds),..." is 28 columns wide, and the labels below are set to the
        // right in that width.
        std::string out, err;
        // This is 0 in all of these cases: empty fields, values outside the range that are shown
        // or dropped, and a column with no values at all bring a notice or a line in the report,
        // not a failure.
        int status;
    } runs[] = {
        {"reaction times: round bins of 200 from 0",
         {"-n", "--range", "auto"},
         "175 2500 480 600 563 317 1193\n", "data.txt",
         "Data       Frequency       Histogram\n"
         "                                     1    1    2    2\n"
         "                                5    0    5    0    5\n"
         "\n"
         "    0-199         1         *\n"
         "  200-399         1         *\n"
         "  400-599         2         **\n"
         "  600-799         1         *\n"
         "  800-999         0         \n"
         "1000-1199         1         *\n"
         "1200-1399         0         \n"
         "1400-1599         0         \n"
         "1600-1799         0         \n"
         "1800-1999         0         \n"
         "2000-2199         0         \n"
         "2200-2399         0         \n"
         "2400-2599         1         *\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 400-599 which occurred 2 times.\n",
         "",
         0},
        {"temperatures: negative bins with .. between their bounds",
         {"-n", "-r", "auto"},
         "-20 38 -3 0 12 12 -1 -16\n", "data.txt",
         "Data      Frequency       Histogram\n"
         "                                    1    1    2    2\n"
         "                               5    0    5    0    5\n"
         "\n"
         "-20..-16         2         **\n"
         "-15..-11         0         \n"
         " -10..-6         0         \n"
         "  -5..-1         2         **\n"
         "    0..4         1         *\n"
         "    5..9         0         \n"
         "  10..14         2         **\n"
         "  15..19         0         \n"
         "  20..24         0         \n"
         "  25..29         0         \n"
         "  30..34         0         \n"
         "  35..39         1         *\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is -20..-16 which occurred 2 times.\n",
         "histogram: file \"data.txt\": the bins -20..-16, -5..-1 and 10..14 each hold 2 values; the lowest is reported as the mode\n",
         0},
        {"a long tail shown in bars of its own",
         {"-n", "-r", "0:999", "--outside", "show"},
         "12 480 1210 -3 995 120000 480", "data.txt",
         "Data     Frequency       Histogram\n"
         "                                   1    1    2    2\n"
         "                              5    0    5    0    5\n"
         "\n"
         "     <0         1         *\n"
         "   0-49         1         *\n"
         + tailMiddle +
         "950-999         1         *\n"
         "   >999         2         **\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 450-499 which occurred 2 times.\n",
         "histogram: file \"data.txt\": the bins 450-499 and >999 each hold 2 values; the lowest is reported as the "
         "mode\n",
         0},
        {"a long tail left out, and said under the table",
         {"-n", "-r", "0:999", "--outside", "drop"},
         "12 480 1210 -3 995 120000 480", "data.txt",
         "Data     Frequency       Histogram\n"
         "                                   1    1    2    2\n"
         "                              5    0    5    0    5\n"
         "\n"
         "   0-49         1         *\n"
         + tailMiddle +
         "950-999         1         *\n"
         "1 value below 0 and 2 above 999 are not shown.\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 450-499 which occurred 2 times.\n",
         "",
         0},
        {"only values below: no empty bar for those above",
         {"-n", "-r", "1:3", "--outside", "show"},
         "-1 2 -5", "data.txt",
         "Data  Frequency       Histogram\n"
         "                                1    1    2    2\n"
         "                           5    0    5    0    5\n"
         "\n"
         "  <1         2         **\n"
         "   1         0         \n"
         "   2         1         *\n"
         "   3         0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is <1 which occurred 2 times.\n",
         "",
         0},
        {"a spreadsheet's column by its name: a BOM, quotes, semicolons, a blank answer",
         {"-c", "Mark", "-r", "0:10"},
         "\xEF\xBB\xBF" "Student;Class;Mark\r\n\"Smith; Ann\";7B;8\r\n\"Lee \"\"Jo\"\"\";7B;\r\n\r\nCid;7A;\"10\"\r\nDee;7A;8\r\n", "data.csv",
         "Mark  Frequency       Histogram\n"
         "                                1    1    2    2\n"
         "                           5    0    5    0    5\n"
         "\n"
         "   0         0         \n"
         "   1         0         \n"
         "   2         0         \n"
         "   3         0         \n"
         "   4         0         \n"
         "   5         0         \n"
         "   6         0         \n"
         "   7         0         \n"
         "   8         2         **\n"
         "   9         0         \n"
         "  10         1         *\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 8 which occurred 2 times.\n",
         "histogram: file \"data.csv\": 1 row with an empty field in column \"Mark\" is skipped\n",
         0},
        {"a column by its number, commas, no header",
         {"-c", "2"},
         "a,3\nb,3\nc,9\n", "data.csv",
         "Data  Frequency       Histogram\n"
         "                                1    1    2    2\n"
         "                           5    0    5    0    5\n"
         "\n"
         "   1         0         \n"
         "   2         0         \n"
         "   3         2         **\n"
         "   4         0         \n"
         "   5         0         \n"
         "   6         0         \n"
         "   7         0         \n"
         "   8         0         \n"
         "   9         1         *\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 3 which occurred 2 times.\n",
         "",
         0},
        {"57 answers: the longest row that fits 80 columns",
         {"-n", "-r", "1:5"},
         repeat("1 ", 57) + "5", "data.txt",
         "Data  Frequency       Histogram\n"
         "                                1    1    2    2\n"
         "                           5    0    5    0    5\n"
         "\n"
         "   1        57         *********************************************************\n"
         "   2         0         \n"
         "   3         0         \n"
         "   4         0         \n"
         "   5         1         *\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 1 which occurred 57 times.\n",
         "",
         0},
        {"149 answers: the stars scaled to fit",
         {"-n", "-r", "1:5"},
         repeat("1 ", 149) + "5", "data.txt",
         "Data  Frequency       Histogram (each * stands for 3 values)\n"
         "\n"
         "   1       149         **************************************************\n"
         "   2         0         \n"
         "   3         0         \n"
         "   4         0         \n"
         "   5         1         *\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 1 which occurred 149 times.\n",
         "",
         0},
        {"151 answers",
         {"-n", "-r", "1:5"},
         repeat("1 ", 151) + "5", "data.txt",
         "Data  Frequency       Histogram (each * stands for 3 values)\n"
         "\n"
         "   1       151         **************************************************\n"
         "   2         0         \n"
         "   3         0         \n"
         "   4         0         \n"
         "   5         1         *\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 1 which occurred 151 times.\n",
         "",
         0},
        {"each value 0 to 99 over 1:95: round bins cut at the range's ends, apart from <1 and >95",
         {"-n", "-r", "1:95", "--outside", "show"},
         everyValue0To99, "data.txt",
         "Data   Frequency       Histogram\n"
         "                                 1    1    2    2\n"
         "                            5    0    5    0    5\n"
         "\n"
         "   <1         1         *\n"
         "  1-4         4         ****  (4 values wide, the others 5)\n"
         "  5-9         5         *****\n"
         "10-14         5         *****\n"
         "15-19         5         *****\n"
         "20-24         5         *****\n"
         "25-29         5         *****\n"
         "30-34         5         *****\n"
         "35-39         5         *****\n"
         "40-44         5         *****\n"
         "45-49         5         *****\n"
         "50-54         5         *****\n"
         "55-59         5         *****\n"
         "60-64         5         *****\n"
         "65-69         5         *****\n"
         "70-74         5         *****\n"
         "75-79         5         *****\n"
         "80-84         5         *****\n"
         "85-89         5         *****\n"
         "90-94         5         *****\n"
         "   95         1         *  (1 value wide, the others 5)\n"
         "  >95         4         ****\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 5-9 which occurred 5 times.\n",
         "histogram: file \"data.txt\": the bins 5-9, 10-14, 15-19, 20-24, 25-29, 30-34, 35-39, 40-44, 45-49, "
         "50-54, 55-59, 60-64, 65-69, 70-74, 75-79, 80-84, 85-89 and 90-94 each hold 5 values; the lowest is reported "
         "as the mode\n",
         0},
        {"ties among the bars of values outside",
         {"-n", "-r", "1:9", "--outside", "show"},
         "0 9 10", "data.txt",
         "Data  Frequency       Histogram\n"
         "                                1    1    2    2\n"
         "                           5    0    5    0    5\n"
         "\n"
         "  <1         1         *\n"
         "   1         0         \n"
         "   2         0         \n"
         "   3         0         \n"
         "   4         0         \n"
         "   5         0         \n"
         "   6         0         \n"
         "   7         0         \n"
         "   8         0         \n"
         "   9         1         *\n"
         "  >9         1         *\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is <1 which occurred 1 times.\n",
         "histogram: file \"data.txt\": the values <1, 9 and >9 each occur 1 time; the smallest is reported as the "
         "mode\n",
         0},
        {"a caption names the table's values too, escaped and shortened",
         {"-n", "-r", "1:3", "--xlabel", "Reaction time\t(seconds), every subject"},
         "1 2 2", "data.txt",
         "Reaction time\\t(seconds),...  Frequency       Histogram\n"
         "                                                        1    1    2    2\n"
         "                                                   5    0    5    0    5\n"
         "\n"
         "                           1         1         *\n"
         "                           2         2         **\n"
         "                           3         0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 2 which occurred 2 times.\n",
         "",
         0},
        {"a narrower bin's note within the 80 columns, its stars scaled to fit",
         {"-n", "-r", "1:95"},
         repeat("1 ", 300) + "95", "data.txt",
         "Data   Frequency       Histogram (each * stands for 12 values)\n"
         "\n"
         "  1-4       300         *************************  (4 values wide, the others 5)\n"
         "  5-9         0         \n"
         "10-14         0         \n"
         "15-19         0         \n"
         "20-24         0         \n"
         "25-29         0         \n"
         "30-34         0         \n"
         "35-39         0         \n"
         "40-44         0         \n"
         "45-49         0         \n"
         "50-54         0         \n"
         "55-59         0         \n"
         "60-64         0         \n"
         "65-69         0         \n"
         "70-74         0         \n"
         "75-79         0         \n"
         "80-84         0         \n"
         "85-89         0         \n"
         "90-94         0         \n"
         "   95         1         *  (1 value wide, the others 5)\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 1-4 which occurred 300 times.\n",
         "",
         0},
        {"a column with no values: said, and no mode",
         {"-c", "2"},
         "a,b\n1,\n2,\n", "data.csv",
         "b     Frequency       Histogram\n"
         "                                1    1    2    2\n"
         "                           5    0    5    0    5\n"
         "\n"
         "   1         0         \n"
         "   2         0         \n"
         "   3         0         \n"
         "   4         0         \n"
         "   5         0         \n"
         "   6         0         \n"
         "   7         0         \n"
         "   8         0         \n"
         "   9         0         \n"
         "The mode is the most frequent value.\n"
         "For this run there is no mode: no value was counted.\n",
         "histogram: file \"data.csv\": 2 rows with an empty field in column \"b\" are skipped\n"
         "histogram: file \"data.csv\" holds no values\n",
         0},
        {"a caption asked for names the column's values, not the column's own name",
         {"-c", "Mark", "--xlabel", "Score"},
         "Name,Mark\nA,5\n", "data.csv",
         "Score  Frequency       Histogram\n"
         "                                 1    1    2    2\n"
         "                            5    0    5    0    5\n"
         "\n"
         "    1         0         \n"
         "    2         0         \n"
         "    3         0         \n"
         "    4         0         \n"
         "    5         1         *\n"
         "    6         0         \n"
         "    7         0         \n"
         "    8         0         \n"
         "    9         0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 5 which occurred 1 times.\n",
         "",
         0},
        {"40 values and the bars of those outside: more than a bar each fits, so bins of 2",
         {"-n", "-r", "1:40", "--outside", "show"},
         "0 1 2 40 41", "data.txt",
         "Data   Frequency       Histogram\n"
         "                                 1    1    2    2\n"
         "                            5    0    5    0    5\n"
         "\n"
         "   <1         1         *\n"
         "    1         1         *  (1 value wide, the others 2)\n"
         "  2-3         1         *\n"
         "  4-5         0         \n"
         "  6-7         0         \n"
         "  8-9         0         \n"
         "10-11         0         \n"
         "12-13         0         \n"
         "14-15         0         \n"
         "16-17         0         \n"
         "18-19         0         \n"
         "20-21         0         \n"
         "22-23         0         \n"
         "24-25         0         \n"
         "26-27         0         \n"
         "28-29         0         \n"
         "30-31         0         \n"
         "32-33         0         \n"
         "34-35         0         \n"
         "36-37         0         \n"
         "38-39         0         \n"
         "   40         1         *  (1 value wide, the others 2)\n"
         "  >40         1         *\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is <1 which occurred 1 times.\n",
         "histogram: file \"data.txt\": the bins <1, 1, 2-3, 40 and >40 each hold 1 value; the lowest is reported as the mode\n",
         0},
    };
    // Shared by the cases; the file a case reads is written just before its run, replacing what an
    // earlier case left under the same name.
    ScratchFolder folder;
    for (const BinnedRun &run : runs) {
        SCOPED_TRACE(run.what);
        folder.write(run.file, run.data);
        std::vector<std::string> arguments = run.arguments;
        arguments.insert(arguments.begin(), {"-o", "chart.png"});
        // The file goes last, after the options, and is the name written above, so that the
        // notices in run.err quote the same one.
        arguments.push_back(run.file);
        // Standard input is empty here, as each of these cases reads a file.
        RunResult result = runProgram(folder, arguments, "");
        EXPECT_EQ(result.out, run.out);
        EXPECT_EQ(result.err, run.err);
        EXPECT_EQ(result.status, run.status);
        // Start marks the first byte of the line being measured. It lives outside the loop because
        // the loop's condition needs it to search for that line's end.
        std::string::size_type start = 0;
        // Walks the output line by line. The condition sets end before anything reads it, and end
        // - start is the length without the newline, so an empty line counts 0. The loop stops
        // when no newline is left. Lengths are in bytes, which equal columns here since the
        // expected tables are plain ASCII. The limit is checked apart from the comparison above,
        // so an expected table written too wide in this file fails as well.
        for (std::string::size_type end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 80u) << "a line past 80 columns: " << result.out.substr(start, end - start);
    }
}

// Covers the captions in both places they appear, the table's heading and the picture, and gives
// one caption as a separate argument and the other joined with "=", as both spellings are to work.
TEST(Ranges, AReportStyleChartWithItsAxesCaptioned)
{
    // The worked example for a report: its table as always but for its
    // heading, which names the values as the chart does; its picture the
    // report-style chart with the captions asked for.
    ScratchFolder folder;
    // Provides the example.txt named in the arguments below.
    folder.addExample();
    RunResult result = runProgram(folder, {"--style", "report", "--xlabel", "Mark", "--ylabel=Students", "-o",
                                           "chart.png", "example.txt"}, "");
    // The program's own message is printed if the run fails, as it says more than the status does.
    EXPECT_EQ(result.status, 0) << result.err;
    // Replaces the first four characters of the usual report. The caption "Mark" is exactly as
    // long as the "Data" it stands in for, so the ruler and the rows keep their columns and the
    // rest can be compared unchanged. A longer caption would widen the label column and could not
    // be tested this way.
    EXPECT_EQ(result.out, "Mark" + exampleReport.substr(4));
    PalettePicture picture, golden;
    // ASSERT and not EXPECT here and on the next line: both pictures must have been read before
    // they are compared, and a failed ASSERT leaves the test at once instead of comparing an empty
    // picture.
    ASSERT_TRUE(readPalettePng(folder / "chart.png", picture));
    ASSERT_TRUE(readGolden("example-report", golden));
    EXPECT_TRUE(samePicture(picture, golden, "example-report"));
}

// Looks at the choice of a bin width when none is given, by a few telling rows and the number of
// lines instead of the whole table.
TEST(Ranges, AWideRangeIsGroupedIntoBinsThatFit)
{
    ScratchFolder folder;
    // The values sit on the edges of the bins: 4 and 5 on either side of the first one, 99 and 100
    // on either side of the last. The "-0" must be read as 0, which is why 0-4 is expected to hold
    // 3 values: 0, 4 and -0.
    folder.write("data.txt", "0 4 5 99 100 100 -0");
    RunResult result = runProgram(folder, {"-n", "-r", "0:100", "-o", "chart.png", "data.txt"}, "");
    EXPECT_EQ(result.status, 0);
    // Bins of 5, the smallest round width whose bars fit, their edges at
    // its multiples: the last cut at the range's end, and marked narrower.
    const std::string rows[] = {"\n  0-4         3         ***\n", "\n  5-9         1         *\n",
                                "\n95-99         1         *\n",
                                "\n  100         2         **  (1 value wide, the others 5)\n"};
    // The newline at both ends of a row ties the match to a whole line: the one in front keeps the
    // label's padding exact, the one behind shows that 95-99 has no note after its star. The rows
    // are searched for separately, so it does not matter that neighbours share a newline.
    for (const std::string &row : rows)
        EXPECT_NE(result.out.find(row), std::string::npos) << row << result.out;
    // Four lines of heading, ruler and blank line, then 21 bars, then the two lines about the
    // mode. The bars are the 20 bins from 0-4 to 95-99 and the 100 by itself, so a bin lost or
    // split changes the sum even if the rows looked for are all there.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 4 + 21 + 2);
    EXPECT_NE(result.out.find("For this run the mode is 0-4 which occurred 3 times.\n"), std::string::npos);
}

// Runs the same data and options twice, with --log as the one difference, and holds the two
// reports against each other. No expected table is written out, so this test stays valid if the
// table's layout changes.
TEST(Ranges, ALogarithmicCountAxisLeavesTheTableAsItIs)
{
    // The stars stay linear: the report is the same byte for byte, and the
    // chart is drawn (the picture is kept).
    ScratchFolder folder;
    // Counts far apart, as a logarithmic axis is meant for: in bins of 100 the twelve fives fall
    // into the first bin, 120 into the second and 950 into the last, with empty bins between them.
    folder.write("data.txt", "5 5 5 5 5 5 5 5 5 5 5 5 120 950\n");
    const std::vector<std::string> shaped = {"-n", "-r", "0:999", "-b", "100", "-o", "chart.png", "data.txt"};
    // Copied from the list above and then extended, so the two runs cannot drift apart in their
    // other options.
    std::vector<std::string> logarithmic = shaped;
    logarithmic.insert(logarithmic.begin(), "--log");
    // Variables declared together are initialised from left to right, so the plain run has ended
    // before the logarithmic one starts. That matters because both write to chart.png in the same
    // folder.
    const RunResult linear = runProgram(folder, shaped, ""), logged = runProgram(folder, logarithmic, "");
    EXPECT_EQ(logged.status, 0) << logged.err;
    // Compared with the run just made, not with a text: stars that followed the logarithmic axis
    // would shorten the bar of twelve and show up here.
    EXPECT_EQ(logged.out, linear.out);
    PalettePicture picture;
    EXPECT_TRUE(readPalettePng(folder / "chart.png", picture));
}

// Goes through options that are malformed, out of bounds, lacking their value or at odds with one
// another, and expects status 2, an empty standard output and a message that ends in the usage.
// The test puts no data.txt into its folder, so the messages expected here must come before the
// file is read.
TEST(Ranges, OptionsThatCannotBeUsedAreRefusedInOneLine)
{
    // The limits are tried just past their edge: ten decimal places where 9 are allowed,
    // -2147483649 one below the lowest value. A value that starts with "-" still belongs to the
    // option before it, so "-2" is refused as a width and not taken for an option. The bars in the
    // messages count from the range's start: 1 to 1000 by 2 is 500 bars, too many, and by 5 it
    // would be 200; the whole range by 10000000 comes to 430.
    const struct {
        // Without the data file where an option has its value; the loop adds it. The first
        // argument also decides which check applies when err is empty.
        std::vector<std::string> arguments;
        // The message without the "histogram: " in front and the usage behind, which the loop
        // adds. Empty has two meanings: after --ymax it marks values that are accepted, otherwise
        // an option that is not known, whose message the loop builds from the argument itself.
        std::string err;
    } cases[] = {
        {{"-r", "5:1"}, "option \"-r\": the range \"5:1\" starts above its end; the smaller value comes first: 1:5"},
        {{"-r", "x"}, "option \"-r\": the range \"x\" is neither LO:HI, two numbers such as 0:10 or 0:2.5, nor auto"},
        {{"--range=1:"}, "option \"--range\": the range \"1:\" is neither LO:HI, two numbers such as 0:10 or "
                         "0:2.5, nor auto"},
        {{"-r", "0:1.0000000001"}, "option \"-r\": the range \"0:1.0000000001\" has more than 9 decimal places"},
        {{"-r", "0:inf"}, "option \"-r\": the range \"0:inf\" is neither LO:HI, two numbers such as 0:10 or 0:2.5, "
                          "nor auto"},
        {{"--no", "data.txt"}, ""},  // --no-count or --no-wait: unknown, as abbreviations must be unambiguous
        {{"-r", "0:4294967296"}, "option \"-r\": the range \"0:4294967296\" goes past the values a file may hold, "
                                 "-2147483648 to 2147483647"},
        {{"-r", "-2147483649:0"}, "option \"-r\": the range \"-2147483649:0\" goes past the values a file may hold, "
                                  "-2147483648 to 2147483647"},
        {{"-b", "0"}, "option \"-b\": the bin width \"0\" is not a number above 0 and up to 4294967296, with at most 9 decimal places"},
        {{"--bin", "-2"}, "option \"--bin\": the bin width \"-2\" is not a number above 0 and up to 4294967296, with at most 9 decimal places"},
        {{"--bin", "0.0000000001"}, "option \"--bin\": the bin width \"0.0000000001\" is not a number above 0 and up to 4294967296, with at most 9 decimal places"},
        {{"--bin", "1e-3x"}, "option \"--bin\": the bin width \"1e-3x\" is not a number above 0 and up to 4294967296, with at most 9 decimal places"},
        {{"-r", "1:1000", "-b", "2"}, "a bin width of 2 gives 500 bars for the values 1 to 1000, more than the chart "
                                      "can show; use --bin 5 or more"},
        {{"-r", "-2147483648:2147483647", "--bin=1"},
         "a bin width of 1 gives 4294967296 bars for the values -2147483648 to 2147483647, more than the chart can "
         "show; use --bin 10000000 or more"},
        {{"--outside", "keep"}, "option \"--outside\": \"keep\" is none of refuse, drop and show"},
        {{"--outside"}, "option \"--outside\": it needs refuse, drop or show"},
        {{"-c", ""}, "option \"-c\": it needs a column's number, from 1, or its name"},
        {{"--style", "print"}, "option \"--style\": \"print\" is neither screen nor report"},
        {{"--xlabel"}, "option \"--xlabel\": it needs the value axis's caption"},
        {{"-r"}, "option \"-r\": it needs LO:HI or auto"},
        {{"-b"}, "option \"-b\": it needs a width"},
        {{"--ymax", "2.5"}, "option \"--ymax\": \"2.5\" is no whole count from 1"},
        {{"--ymax", "0"}, "option \"--ymax\": \"0\" is no whole count from 1"},
        {{"--ymax", "12.5", "--percent"}, ""},  // a share: taken, and the run goes on
        {{"--percent", "--ymax", "100.01"},
         "option \"--ymax\": \"100.01\" is no per cent above 0 and at most 100, with two places at the most"},
        {{"--by", "Class", "-r", "0:9"}, "--by groups the rows of one table's column: it needs -c, one FILE and no "
                                         "--label"},
        {{"--label", ""}, "option \"--label\": it needs a data set's name"},
        {{"--size", "100x100"}, "option \"--size\": \"100x100\" is no size such as 800x600, 3.5x2.5in or 9x7cm, "
                                "from 240x180 to 4096x4096 pixels (a PDF's points)"},
        {{"--size", "3.5inx2.5"}, "option \"--size\": \"3.5inx2.5\" is no size such as 800x600, 3.5x2.5in or "
                                  "9x7cm, from 240x180 to 4096x4096 pixels (a PDF's points)"},
        {{"--size", "800 x 600"}, "option \"--size\": \"800 x 600\" is no size such as 800x600, 3.5x2.5in or "
                                  "9x7cm, from 240x180 to 4096x4096 pixels (a PDF's points)"},
    };
    ScratchFolder folder;
    for (const auto &c : cases) {
        // The expected message serves as the case's name in a failure, since these cases have no
        // title of their own. It is blank for the two cases with an empty err.
        SCOPED_TRACE(c.err);
        std::vector<std::string> arguments = c.arguments;
        // A lone argument without "=" is an option tested for its missing value, such as "-r" or
        // "--outside". The file name must not follow it, or it would be taken as that value and
        // another message would come out. "--range=1:" is also a single argument but brings its
        // value along, so it gets the file like the longer cases.
        if (arguments.size() > 1 || arguments[0].find('=') != std::string::npos)
            arguments.push_back("data.txt");
        RunResult result = runProgram(folder, arguments, "");
        // The one accepted case: 12.5 is refused as a count but valid as a percentage. It stands
        // before --percent on the command line, so the value has to be judged after all the
        // options are known, not while they are read. As there is no data file, the run cannot end
        // well; what shows that the options were taken is that no usage is printed, and the checks
        // for a refusal are skipped.
        if (c.err.empty() && c.arguments[0] == "--ymax") {
            EXPECT_EQ(result.err.find("usage"), std::string::npos) << result.err;
            continue;
        }
        // The same status as for a bin width that proves too small once the data is read, and
        // different from the 1 given for data that is refused.
        EXPECT_EQ(result.status, 2);
        // A refusal goes to standard error alone, so a script that collects the table from
        // standard output does not receive the message in its place.
        EXPECT_EQ(result.out, "");
        // For an option that is not known the message quotes the argument as typed and already
        // ends in "; ", so the same two characters are cut from the front of the usage to keep
        // them from appearing twice. The other messages have no such ending and take the usage
        // whole. Both forms are compared in full, which also shows that nothing else was printed.
        if (c.err.empty())
            EXPECT_EQ(result.err, "histogram: unknown option \"" + c.arguments[0] + "\"; " + usage.substr(2));
        else
            EXPECT_EQ(result.err, "histogram: " + c.err + usage);
    }
}

}  // namespace
