// Values with decimals, run as a process without a display: each value in
// the bin its decimal digits say, the bins named by their edges, files of
// decimals that a range does not read refused with what would read them,
// and tables whatever their separator and decimal mark.
#include "child_process.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the program on data and hands back its status, output and error text. The arguments stand
// between --no-wait and the file name, so an option that takes a value must bring it along, or the
// file name would be taken for it. The scratch folder belongs to this one call: a test that looks
// at a file the run leaves behind needs a folder of its own, as the last test here has.
RunResult run(const std::vector<std::string> &arguments, const std::string &data)
{
    ScratchFolder folder;
    folder.write("data.txt", data);
    std::vector<std::string> argv = {HISTOGRAM_PROGRAM, "--no-wait"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back("data.txt");
    return runToEnd(argv, folder.path(), "", Environment{{"LC_ALL=C"}, {"DISPLAY"}});
}

using Rows = std::vector<std::pair<std::string, int>>;

// The table's rows: each bin's label and count, between the heading and
// the mode lines.
Rows rowsOf(const std::string &out)
{
    // Labels are read up to the first blank, and text after the count, such as a note on a
    // narrower bin, is ignored. A sentence before the mode lines would be read as a row too: "1
    // value below 0.05" gives the label 1 and the count 0.
    Rows rows;
    std::istringstream lines(out);
    std::string line;
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (line.rfind("The mode is", 0) == 0)
            break;
        if (inTable) {
            std::istringstream fields(line);
            std::string label;
            // A line with a label and nothing after it leaves the -1 standing, which no expected
            // row has.
            int count = -1;
            fields >> label >> count;
            rows.emplace_back(label, count);
        }
        // Set after the line was looked at, so that the first empty line opens the table without
        // being a row itself.
        inTable = inTable || line.empty();
    }
    return rows;
}

// The hundredths 0.00 to 0.99, one a line.
std::string hundredths()
{
    std::string text;
    // One digit needs a zero before it: 7 becomes 0.07, where 0.7 would stand twice and 0.07 be
    // missing.
    for (int i = 0; i < 100; ++i)
        text += "0." + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
    return text;
}

// 70,000 different values of four places, -3.5 to 3.4999.
std::string tenThousandths()
{
    std::string text;
    // Every half holds 5000 of these: -5000 to -1 fall in -0.5..0, and 0 to 4999 in 0..0.5. That
    // is the count the case expects of all 14 bins.
    for (int i = -35000; i < 35000; ++i) {
        // The sign is taken off first and written by hand, since -7 / 10000 is 0 and would lose
        // the minus.
        const int magnitude = i < 0 ? -i : i;
        // Adding 10000 and cutting the first digit off keeps the leading zeros: -7 gives 10007,
        // then 0007, and so the line -0.0007.
        const std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
        text += (i < 0 ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction + "\n";
    }
    return text;
}

// Rows of the bins labelled so, each holding count values.
Rows evenRows(int bins, const char *const *labels, int count)
{
    // The array carries no length, so bins must not exceed the number of labels in it.
    Rows rows;
    for (int bin = 0; bin < bins; ++bin)
        rows.emplace_back(labels[bin], count);
    return rows;
}

// Once a range starts below zero, two dots part the edges in every label, 0..0.5 included, because
// a hyphen would run into a minus sign. Tables that start at zero or above write 0-0.5.
const char *const halves[] = {"-3.5..-3", "-3..-2.5", "-2.5..-2", "-2..-1.5", "-1.5..-1", "-1..-0.5", "-0.5..0",
                              "0..0.5",   "0.5..1",   "1..1.5",   "1.5..2",   "2..2.5",   "2.5..3",   "3..3.5"};

// A bin takes its lower edge and not its upper one, judged by the digits as written. With bins of
// 0.1, the value 0.19999999999999999999999999 belongs to 0.1-0.2, although the nearest double is
// the one for 0.2. Below zero the rule is the same: -0.1 opens the bin -0.1..0, and -0.05 falls in
// it too.
TEST(Decimals, EachValueFallsInTheBinItsDigitsSay)
{
    const struct {
        const char *what;
        // With -r auto and no width the program picks the bins. The values 0.125 to 0.5 get twenty
        // bins of 0.02: they start at 0.12, the multiple of the width just below the smallest
        // value, and 0.5 opens the last one. The few values 0.1, 0.2 and 0.4 get a bin each, with
        // an empty one for 0.3.
        std::vector<std::string> arguments;
        // Without -n or -c the first number is the count of the values that follow, as the 2
        // before .5 and .25.
        std::string data;
        // Compared whole, empty bins included. A range that ends on an edge gives its end a bin of
        // its own, labelled by one number: 0:0.3 in tenths ends in the bin 0.3. A range that ends
        // inside a bin cuts that bin short and keeps its end: 0:0.99 ends in 0.9-0.99, which holds
        // 0.99.
        Rows rows;
        // Of bins with equal counts the first is named: .5 and .25 put one value in each half, and
        // the line names 0-0.5.
        std::string modeLine;
    } cases[] = {
        {"hundredths in tenths: ten of each, none a bin low", {"-n", "-b", "0.1", "-r", "0:0.99"}, hundredths(),
         {{"0-0.1", 10}, {"0.1-0.2", 10}, {"0.2-0.3", 10}, {"0.3-0.4", 10}, {"0.4-0.5", 10}, {"0.5-0.6", 10},
          {"0.6-0.7", 10}, {"0.7-0.8", 10}, {"0.8-0.9", 10}, {"0.9-0.99", 10}},
         "For this run the mode is 0-0.1 which occurred 10 times."},
        {"values on an edge and beside it, with more digits than a double keeps", {"-n", "-r", "0:0.3", "-b", "0.1"},
         "0.1000000000000000000001\n0.0999999999999999999999\n0.2\n0.19999999999999999999999999\n0.3\n",
         {{"0-0.1", 1}, {"0.1-0.2", 2}, {"0.2-0.3", 1}, {"0.3", 1}},
         "For this run the mode is 0.1-0.2 which occurred 2 times."},
        {"negative decimals, rounded down into their bins", {"-n", "-b", "0.1", "-r", "-0.2:0.2"},
         "-0.05\n-0.1\n-0.2\n0\n-0.0000001\n0.2\n",
         {{"-0.2..-0.1", 1}, {"-0.1..0", 3}, {"0..0.1", 1}, {"0.1..0.2", 0}, {"0.2", 1}},
         "For this run the mode is -0.1..0 which occurred 3 times."},
        {"a decimal longer than a message quotes is one value", {"-n", "-r", "0:1", "-b", "0.5", "--outside", "drop"},
         "." + std::string(100, '3') + "\n", {{"0-0.5", 1}, {"0.5-1", 0}, {"1", 0}},
         "For this run the mode is 0-0.5 which occurred 1 times."},
        {"a count line, then decimals over a range", {"-r", "0:1", "-b", "0.5"}, "2\n.5 .25\n",
         {{"0-0.5", 1}, {"0.5-1", 1}, {"1", 0}}, "For this run the mode is 0-0.5 which occurred 1 times."},
        {"the forms programs write", {"-n", "-r", "0:3000", "-b", "1000"}, "1e-3 .5 5. +1.5 2.5E+3 1E3 0.25e4\n",
         {{"0-1000", 4}, {"1000-2000", 1}, {"2000-3000", 2}, {"3000", 0}},
         "For this run the mode is 0-1000 which occurred 4 times."},
        {"the data's own range, at as many places as its values need", {"-n", "-r", "auto"},
         "0.5\n0.25\n0.125\n0.5\n",
         {{"0.12-0.14", 1}, {"0.14-0.16", 0}, {"0.16-0.18", 0}, {"0.18-0.2", 0}, {"0.2-0.22", 0}, {"0.22-0.24", 0},
          {"0.24-0.26", 1}, {"0.26-0.28", 0}, {"0.28-0.3", 0}, {"0.3-0.32", 0}, {"0.32-0.34", 0}, {"0.34-0.36", 0},
          {"0.36-0.38", 0}, {"0.38-0.4", 0}, {"0.4-0.42", 0}, {"0.42-0.44", 0}, {"0.44-0.46", 0}, {"0.46-0.48", 0},
          {"0.48-0.5", 0}, {"0.5-0.52", 2}},
         "For this run the mode is 0.5-0.52 which occurred 2 times."},
        {"more different values than are kept at their places, counted at fewer", {"-n", "-r", "auto"},
         tenThousandths(), evenRows(14, halves, 5000), "For this run the mode is -3.5..-3 which occurred 5000 times."},
        {"a zero written with many places counts as zero", {"-c", "1", "-r", "auto"}, "1\n2\n0.0000000000\n3\n",
         {{"0", 1}, {"1", 1}, {"2", 1}, {"3", 1}}, "For this run the mode is 0 which occurred 1 times."},
        {"one bin a value while they are few and exact", {"-n", "-r", "auto"}, "0.1 0.2 0.2 0.4\n",
         {{"0.1", 1}, {"0.2", 2}, {"0.3", 0}, {"0.4", 1}}, "For this run the mode is 0.2 which occurred 2 times."},
        {"whole bins take a decimal by its edges", {"-n", "-r", "0:30", "-b", "10"}, "12.5\n19.99\n20\n30\n",
         {{"0-10", 0}, {"10-20", 2}, {"20-30", 1}, {"30", 1}}, "For this run the mode is 10-20 which occurred 2 times."},
        {"a European table: a semicolon between fields, a comma in a number", {"-c", "Masse_g", "-r", "10:13", "-b", "1"},
         "Name;Masse_g\nA;10,57\nB;12,1\nC;\"11,5\"\nD;10\n",
         {{"10-11", 2}, {"11-12", 1}, {"12-13", 1}, {"13", 0}}, "For this run the mode is 10-11 which occurred 2 times."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result = run(c.arguments, c.data);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(rowsOf(result.out), c.rows) << result.out;
        // The newline added to the expected text makes the match reach the end of the line, so
        // that 10 times cannot pass for a longer sentence.
        EXPECT_NE(result.out.find(c.modeLine + "\n"), std::string::npos) << result.out;
    }
}

TEST(Decimals, TheTableShowsTheEdgesAndTheirWidths)
{
    // Byte for byte: the column as wide as its longest label, the bins of a
    // width asked for from the range's start, the narrower last one's note,
    // and values left out said in the data's unit.
    RunResult result = run({"-n", "-r", "0.05:0.3", "-b", "0.1", "--outside", "drop"}, "0.06 0.1 0.15 0.31 0.3 0.01\n");
    EXPECT_EQ(result.out, "Data       Frequency       Histogram\n"
                          "                                     1    1    2    2\n"
                          "                                5    0    5    0    5\n"
                          "\n"
                          "0.05-0.15         2         **\n"
                          "0.15-0.25         1         *\n"
                          " 0.25-0.3         1         *  (0.05 wide, the others 0.1)\n"
                          "1 value below 0.05 and 1 above 0.3 are not shown.\n"
                          "The mode is the most frequent value.\n"
                          "For this run the mode is 0.05-0.15 which occurred 2 times.\n");
    EXPECT_EQ(result.status, 0) << result.err;
}

// A refused file gives status 1, one message and no output, so nothing of the table may be printed
// before all values are read. The message quotes the value as it was written, and 1.0000000001 is
// refused over 0:1 however little it exceeds the end.
TEST(Decimals, ValuesARangeDoesNotReadAreRefusedWithWhatWouldReadThem)
{
    // Added when the value is a number but not written as a whole one, which includes 5.0. Words
    // such as nan and inf get no such hint, because a range would not read them either.
    const std::string fraction = " Values with a fractional part are read over a range given: -r LO:HI or --range auto.";
    // Meant for a file whose first entry was to be the count: a decimal there suggests that the
    // file has no count line.
    const std::string valuesAlone = " A file of values alone is read with -n, over a range when they are not 1 to 9: "
                                    "-n --range auto, or -n -r LO:HI.";
    const struct {
        const char *what;
        std::vector<std::string> arguments;
        // Holds the message without the file's name before it and the newline after it, which the
        // loop adds. Where a count was given, the message can say value 2 of 2; with -n or a
        // column it says value 2 alone.
        std::string data, err;
    } cases[] = {
        {"a file of decimals read for its count", {}, "0.3497\n0.41\n",
         "the count of values on line 1, \"0.3497\", is not a whole number!" + valuesAlone},
        {"a first decimal too large for a count", {}, "175.7\n170.2\n",
         "the count of values on line 1, \"175.7\", is not a whole number!" + valuesAlone},
        {"a first decimal with a comma", {}, "0,5\n1,5\n",
         "the count of values on line 1, \"0,5\", is not a whole number!" + valuesAlone},
        {"a decimal among the usual values", {}, "2\n3\n2.5\n", "value 2 of 2 on line 3, \"2.5\", is not a whole number!" + fraction},
        {"a decimal without a range", {"-n"}, "3 4.25\n", "value 2 on line 1, \"4.25\", is not a whole number!" + fraction},
        {"a column of decimals without a range", {"-c", "t"}, "t\n5.0\n", "value 1 on line 2, \"5.0\", is not a whole number!" + fraction},
        {"not a number at all over a range", {"-n", "-r", "0:1"}, "0.5 nan\n", "value 2 on line 1, \"nan\", is not a number!"},
        {"infinity", {"-n", "-r", "auto"}, "inf\n", "value 1 on line 1, \"inf\", is not a number!"},
        {"just above the range's end", {"-n", "-r", "0:1", "-b", "0.5"}, "1 1.0000000001\n",
         "value 2 on line 1, \"1.0000000001\", is not between 0 and 1! To leave such values out or count them apart, "
         "use --outside drop or --outside show."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result = run(c.arguments, c.data);
        // The entire error text is compared, so a second notice beside the refusal would fail the
        // case.
        EXPECT_EQ(result.err, "histogram: file \"data.txt\": " + c.err + "\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
    }
}

// A run of blanks and tabs separates once, and blanks at either end of a line make no field: "a b
// " has two fields, not three. A separator that is named leaves blanks inside the field, so "1 x"
// between bars is one value and no number.
TEST(Tables, FieldsApartByAnySeparatorAndMissingValuesSkipped)
{
    const struct {
        const char *what;
        std::vector<std::string> arguments;
        std::string data;
        Rows rows;
        // In the case of missing values the four marked rows are counted in the notice, while the
        // empty line is passed over without being counted.
        std::string err;
    } cases[] = {
        {"a log with runs of blanks and tabs between its fields", {"-c", "3", "-r", "0:2"},
         "  host  200   1.5\nb 200\t0.25 extra\n\"c d\"  404\t\t2\n",
         {{"0-1", 1}, {"1-2", 1}, {"2", 1}}, ""},
        {"a quoted field ends at the blank after its quote", {"-c", "2", "-r", "5:5"}, "a b\n\"q r\"\t5\n",
         {{"5", 1}}, ""},
        {"a header of names apart by blanks", {"-c", "ms", "-r", "0:2"}, "host ms\na 1\nb 0.5\n",
         {{"0-1", 1}, {"1-2", 1}, {"2", 0}}, ""},
        {"blanks that end a line separate nothing", {"-c", "3", "-r", "0:2"}, "a b  \n1 2 \n", {},
         "histogram: file \"data.txt\": line 1 has 2 fields; there is no column 3!\n"},
        {"a separator named", {"-c", "2", "--separator", "|", "-r", "0:2"}, "v|w\na|1 x\nb|1\n", {},
         "histogram: file \"data.txt\": value 1 on line 2, \"1 x\", is not a number!\n"},
        {"a decimal comma asked for", {"-c", "2", "--separator", "tab", "--decimal-comma", "-r", "0:2"},
         "a\t1,5\nb\t0,5\n", {{"0-1", 1}, {"1-2", 1}, {"2", 0}}, ""},
        {"missing values as programs write them", {"-c", "v", "-r", "1:2"}, "v\nNA\n1\nNaN\n\"N/A\"\nnull\n\n2\n",
         {{"1", 1}, {"2", 1}},
         "histogram: file \"data.txt\": 4 rows marked missing (NA, N/A, NaN, null) in column \"v\" are skipped\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result = run(c.arguments, c.data);
        EXPECT_EQ(rowsOf(result.out), c.rows) << result.out;
        // No rows stand for a refusal, whose message must match to the end. Otherwise only the
        // beginning of the error text is compared, so an empty err asks nothing of it.
        if (c.rows.empty())
            EXPECT_EQ(result.err, c.err);
        else
            EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
    }
}

// Sixty bins of one's own, more than are each labelled.
std::string sixtyBreaks()
{
    std::string edges = "0";
    // The edges are squares, 0, 1, 4, 9 up to 3600: 61 edges for 60 bins, whose widths grow from 1
    // to 119.
    for (int edge = 1; edge <= 60; ++edge)
        edges += "," + std::to_string(edge * edge);
    return edges;
}

// Each bin runs from its edge up to the next one, and the last edge is outside: with 0,10,20 the
// value 19.5 is counted and 20 is refused. The labels follow the data. Whole values name a bin by
// its first and last whole number, as 0-49, while a single decimal such as 59.5 turns all labels
// to the edges, as 0-50.
TEST(Breaks, BinsOfOnesOwnHoldTheValuesFromEachEdgeUpToTheNext)
{
    const struct {
        const char *what;
        std::vector<std::string> arguments;
        std::string data;
        Rows rows;
        std::string err;
        // 0 for a table, 1 for data that is refused, 2 for options that are wrong or do not go
        // together.
        int status;
    } cases[] = {
        {"grade bands", {"-n", "--breaks", "0,50,60,70,80,90,101"}, "0 49 50 59.5 69 70 90 100\n",
         {{"0-50", 2}, {"50-60", 2}, {"60-70", 1}, {"70-80", 1}, {"80-90", 0}, {"90-101", 2}}, "", 0},
        {"whole marks in bands named by their marks", {"-n", "--breaks", "0,50,60,101"}, "0 49 50 100\n",
         {{"0-49", 2}, {"50-59", 1}, {"60-100", 1}}, "", 0},
        {"decimal edges, a value on each", {"-n", "--breaks", "-0.5,0,1.25,2"}, "-0.5 0 1.25 1.2499999 -0.0001\n",
         {{"-0.5..0", 2}, {"0..1.25", 2}, {"1.25..2", 1}}, "", 0},
        {"a decimal just under the last edge", {"-n", "--breaks", "0,10,20"}, "19.5 5\n", {{"0-10", 1}, {"10-20", 1}},
         "", 0},
        {"a value on the last edge is outside", {"-n", "--breaks", "0,10,20"}, "5 20\n", {},
         "histogram: file \"data.txt\": value 2 on line 1, \"20\", is not between 0 and 19! To leave such values out "
         "or count them apart, use --outside drop or --outside show.\n", 1},
        {"values outside shown apart", {"-n", "--breaks", "0,10,20", "--outside", "show"}, "-1 5 25 20\n",
         {{"<0", 1}, {"0-9", 1}, {"10-19", 0}, {">19", 2}}, "", 0},
        {"edges that do not rise", {"-n", "--breaks", "0,10,10"}, "1\n", {},
         "histogram: option \"--breaks\": the breaks \"0,10,10\" do not each stand above the one before; usage: ", 2},
        {"a range besides", {"-n", "--breaks", "0,10", "-r", "0:10"}, "1\n", {},
         "histogram: --breaks gives the bins and their range: -r and -b go without it; usage: ", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result = run(c.arguments, c.data);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(rowsOf(result.out), c.rows) << result.out;
        EXPECT_EQ(result.out.find("wide"), std::string::npos) << "bins as wide as asked were called narrower";
        // Only the beginning is compared, since the messages on options go on with the usage text.
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
    }
}

TEST(Breaks, MoreBinsThanAreEachLabelledAreReadAgainstTheirEdges)
{
    // The folder is made here and not by run, because it must still exist when the chart is looked
    // for.
    ScratchFolder folder;
    // 3599 is the last whole number below the final edge 3600, and 1000 lies between the edges 961
    // and 1024.
    folder.write("data.txt", "0 3599 1000\n");
    RunResult result = runToEnd({HISTOGRAM_PROGRAM, "--no-wait", "-n", "--breaks", sixtyBreaks(), "-o", "chart.png",
                                 "data.txt"},
                                folder.path(), "", Environment{{"LC_ALL=C"}, {"DISPLAY"}});
    EXPECT_EQ(result.status, 0) << result.err;
    // The printed table still has a row for every bin, the 57 empty ones included.
    EXPECT_EQ(rowsOf(result.out).size(), 60u);
    EXPECT_EQ(access((folder / "chart.png").c_str(), F_OK), 0) << "no chart was drawn";
}

}  // namespace
