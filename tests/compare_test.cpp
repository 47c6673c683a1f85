// Several data sets in one run: counted in the same bins, a count column
// each in the table, the mode and the figures of each, and each set's
// mean tested against the first one's. Run as a process without a display.
#include "child_process.h"
#include "comparison.h"
#include "golden.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs the histogram program on small files in a scratch folder and checks what it prints, its
// exit status and the pictures it writes. The first two tests list whole runs as CompareRun
// entries, which expectRuns compares to the last character. The later ones call runToEnd
// themselves and look for one sentence, a picture or its size, and the last calls studentQuantile
// directly. The ruler here fits tables of two sets in columns of the usual width; wider or more
// columns move it, so those tables spell out their own.
const std::string ruler = "                                          1    1    2    2\n"
                          "                                     5    0    5    0    5\n"
                          "\n";

// One run and what it must print. Both outputs are compared whole, so a change of wording, padding
// or even the blanks after an empty bar has to be made here too.
struct CompareRun {
    const char *what;
    std::vector<std::string> arguments;
    std::string input;  // standard input
    // An empty out also stands for a refused run, and an empty err demands that no notice appears.
    std::string out, err;
};

// Runs each in folder, without a display: its output, its notices, and
// status 1 for a run refused (which prints nothing), else 0.
template <std::size_t runCount>
void expectRuns(const ScratchFolder &folder, const CompareRun (&runs)[runCount])
{
    // The checks do not stop the loop, so one failing run still lets the others report; the trace
    // says which it was.
    for (const CompareRun &run : runs) {
        SCOPED_TRACE(run.what);
        // The common options come first and the run's own after them. The picture's name is
        // relative, so it lands in the scratch folder.
        std::vector<std::string> argv = {HISTOGRAM_PROGRAM, "--no-wait", "-o", "chart.png"};
        argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
        // The C locale keeps the system's own messages, such as "No such file or directory", in
        // the words expected below.
        RunResult result = runToEnd(argv, folder.path(), run.input, Environment{{"LC_ALL=C"}, {"DISPLAY"}});
        EXPECT_EQ(result.out, run.out);
        EXPECT_EQ(result.err, run.err);
        EXPECT_EQ(result.status, run.out.empty() ? 1 : 0);
    }
}

// Covers how sets share one table: bins are chosen for all of them together, while the drawn bars
// and the title belong to the first set alone. In the second run 3 lies on an edge and is counted
// in 3-4, the bin it opens, so b.txt has two values there and only 2.5 in 2-3.
TEST(Compare, SeveralDataSetsShareTheirBinsAndGetAColumnEach)
{
    ScratchFolder folder;
    // These three hold bare values and are read with -n; a.txt has a single most frequent value,
    // so it causes no notice about a tied mode.
    folder.write("a.txt", "1 2 2 3\n");
    folder.write("b.txt", "2.5 3 3 4.25 1\n");
    folder.write("c.txt", "1 2 50\n");
    // The first number says how many values follow, so this file is read without -n and holds 1, 2
    // and 2.
    folder.write("counted.txt", "3\n1 2 2\n");
    folder.write("counted2.txt", "2\n9 9\n");
    // The figures of the third run can be checked by hand. The quartile of 1 2 2 3 lies at place
    // 0.75 of 0 to 3, hence 1.75. The squares about the means sum to 2 and 0.5, over 3 + 1 degrees
    // of freedom, so the pooled deviation is sqrt(0.625) = 0.79. The interval is 2.776 * 0.79 *
    // sqrt(1/4 + 1/2) = 1.90.
    const CompareRun runs[] = {
        {"a range given, a bar of the values above it where the first set alone has some",
         {"-n", "-r", "0:3", "--outside", "show", "c.txt", "a.txt"}, "",
         "Data     c.txt     a.txt        Histogram of c.txt\n" + ruler +
             "   0         0         0         \n"
             "   1         1         1         *\n"
             "   2         1         2         *\n"
             "   3         0         1         \n"
             "  >3         1         0         *\n"
             "The mode is the most frequent value.\n"
             "For c.txt the mode is 1 which occurred 1 times.\n"
             "For a.txt the mode is 2 which occurred 2 times.\n",
         "histogram: file \"c.txt\": the values 1, 2 and >3 each occur 1 time; the smallest is reported as the "
         "mode\n"},
        {"the data's own range over both, at the places the finer one needs",
         {"-n", "-r", "auto", "-b", "1", "a.txt", "b.txt"}, "",
         "Data     a.txt     b.txt        Histogram of a.txt\n" + ruler +
             " 1-2         1         1         *\n"
             " 2-3         2         1         **\n"
             " 3-4         1         2         *\n"
             " 4-5         0         1         \n"
             "The mode is the most frequent value.\n"
             "For a.txt the mode is 2-3 which occurred 2 times.\n"
             "For b.txt the mode is 3-4 which occurred 2 times.\n",
         ""},
        {"labels, standard input among the files, the figures and the means compared",
         {"-n", "-r", "1:6", "--label", "first", "--label", "piped", "--stats", "a.txt", "-"}, "5 6\n",
         "Data     first     piped        Histogram of first\n" + ruler +
             "   1         1         0         *\n"
             "   2         2         0         **\n"
             "   3         1         0         *\n"
             "   4         0         0         \n"
             "   5         0         1         \n"
             "   6         0         1         \n"
             "first: N=4  min=1  p25=1.75  median=2  p75=2.25  p90=2.7  p99=2.97  max=3  mean=2.00  sd=0.82\n"
             "piped: N=2  min=5  p25=5.25  median=5.5  p75=5.75  p90=5.9  p99=5.99  max=6  mean=5.50  sd=0.71\n"
             "piped against first: the means differ by 3.50 +/- 1.90 at 95% confidence (Student's t, pooled sd "
             "0.79).\n"
             "The mode is the most frequent value.\n"
             "For first the mode is 2 which occurred 2 times.\n"
             "For piped the mode is 5 which occurred 1 times.\n",
         "histogram: standard input: the values 5 and 6 each occur 1 time; the smallest is reported as the mode\n"},
        {"files with their count lines, as the classic run reads one", {"counted.txt", "counted2.txt"}, "",
         "Data  counted.txt  counted2.txt        Histogram of counted.txt\n"
         "                                                 1    1    2    2\n"
         "                                            5    0    5    0    5\n"
         "\n"
         "   1            1             0         *\n"
         "   2            2             0         **\n"
         "   3            0             0         \n"
         "   4            0             0         \n"
         "   5            0             0         \n"
         "   6            0             0         \n"
         "   7            0             0         \n"
         "   8            0             0         \n"
         "   9            0             2         \n"
         "The mode is the most frequent value.\n"
         "For counted.txt the mode is 2 which occurred 2 times.\n"
         "For counted2.txt the mode is 9 which occurred 2 times.\n",
         ""},
        {"a file refused: the run ends there, with nothing printed", {"-n", "a.txt", "nothing.txt"}, "", "",
         "histogram: \"nothing.txt\": No such file or directory\n"
         "histogram: file \"nothing.txt\" cannot be found or opened!\n"},
    };
    expectRuns(folder, runs);
}

// The rows come in another order than the names: y stands before x in two.csv, and five.csv starts
// with G4. Columns in order of first appearance would therefore fail here.
TEST(Compare, ATablesRowsGroupedByAColumnAreDataSetsInTheOrderOfTheirNames)
{
    // Row e has a group but no score, so it is skipped with a notice and x keeps only 2 and 3. Row
    // d has a score but no group and goes to the (empty) column.
    ScratchFolder folder;
    // Two groups and rows of none, a value missing; five groups by number.
    folder.write("two.csv", "Name,Group,Score\na,y,1\nb,x,2\nc,y,2\nd,,3\ne,x,\nf,x,3\n");
    // Semicolons separate the fields here, which leaves the comma free as the decimal sign.
    std::string five = "Class;Mark\n";
    // G0 gets rows 4, 9, 14, 19 and 24, that is 4.5, 2.5, 0.5, 5.5 and 3.5. That makes one value
    // in 0-2 and two each in 2-4 and 4-6, the tie its notice reports.
    for (int row = 0; row < 25; ++row)
        five += "G" + std::to_string(4 - row % 5) + ";" + std::to_string(row % 7) + ",5\n";
    folder.write("five.csv", five);
    std::string nine = "Class,Mark\n";
    for (int row = 1; row <= 9; ++row)
        nine += "c" + std::to_string(row) + ",1\n";
    folder.write("nine.csv", nine);
    // The second run names the grouping column by its number, 1, instead of its heading. Its range
    // 0:7 in bins of 2 leaves a narrower last bin, 6-7.
    const CompareRun runs[] = {
        {"two groups by name, the rows of none last", {"-c", "Score", "--by", "Group", "-r", "1:3", "two.csv"}, "",
         "Score         x         y   (empty)        Histogram of x\n"
         "                                                     1    1    2    2\n"
         "                                                5    0    5    0    5\n"
         "\n"
         "    1         0         1         0         \n"
         "    2         1         1         0         *\n"
         "    3         1         0         1         *\n"
         "The mode is the most frequent value.\n"
         "For x the mode is 2 which occurred 1 times.\n"
         "For y the mode is 1 which occurred 1 times.\n"
         "For (empty) the mode is 3 which occurred 1 times.\n",
         "histogram: file \"two.csv\": 1 row with an empty field in column \"Score\" is skipped\n"
         "histogram: file \"two.csv\", group \"x\": the values 2 and 3 each occur 1 time; the smallest is "
         "reported as the mode\n"
         "histogram: file \"two.csv\", group \"y\": the values 1 and 2 each occur 1 time; the smallest is "
         "reported as the mode\n"},
        {"five groups by the column's number, decimals with a comma", {"-c", "Mark", "--by", "1", "-r", "0:7",
                                                                        "-b", "2", "five.csv"}, "",
         "Mark        G0        G1        G2        G3        G4        Histogram of G0\n"
         "                                                                        1    1    2    2\n"
         "                                                                   5    0    5    0    5\n"
         "\n"
         " 0-2         1         1         2         2         2         *\n"
         " 2-4         2         2         2         1         1         **\n"
         " 4-6         2         1         1         1         1         **\n"
         " 6-7         0         1         0         1         1         \n"
         "The mode is the most frequent value.\n"
         "For G0 the mode is 2-4 which occurred 2 times.\n"
         "For G1 the mode is 2-4 which occurred 2 times.\n"
         "For G2 the mode is 0-2 which occurred 2 times.\n"
         "For G3 the mode is 0-2 which occurred 2 times.\n"
         "For G4 the mode is 0-2 which occurred 2 times.\n",
         "histogram: file \"five.csv\", group \"G0\": the bins 2-4 and 4-6 each hold 2 values; the lowest is "
         "reported as the mode\n"
         "histogram: file \"five.csv\", group \"G2\": the bins 0-2 and 2-4 each hold 2 values; the lowest is "
         "reported as the mode\n"},
        {"a ninth group: refused where it starts", {"-c", "Mark", "--by", "Class", "-r", "0:9", "nine.csv"}, "", "",
         "histogram: file \"nine.csv\": line 10 starts a group more than the 8 that are compared at the most, "
         "\"c9\"!\n"},
    };
    expectRuns(folder, runs);
}

// Only the sentences about the means are searched for, so the rest of the output may change
// without touching this test. The first file is the one the other two are measured against.
TEST(Compare, MeansAreComparedAsStudentsTTestComparesThem)
{
    // Two samples of one distribution, and two whose means lie apart; the
    // interval and the pooled deviation as scipy gives them, the interval
    // t.ppf(0.975, 14) * sp * sqrt(1/8 + 1/8) about the difference.
    ScratchFolder folder;
    // The sum is 88, so the mean is 11, and the squares about it sum to 12. The next file has the
    // same sum and the same squares in another order of values.
    folder.write("a.txt", "10 12 11 13 9 10 12 11\n");
    folder.write("same.txt", "11 10 12 12 9 11 10 13\n");
    folder.write("apart.txt", "14 15 13 16 14 15 17 14\n");
    RunResult result = runToEnd({HISTOGRAM_PROGRAM, "--no-wait", "-o", "chart.png", "-n", "-r", "9:17", "--stats",
                                 "a.txt", "same.txt", "apart.txt"},
                                folder.path(), "", Environment{{"LC_ALL=C"}, {"DISPLAY"}});
    EXPECT_EQ(result.status, 0) << result.err;
    // Both means are 11, so the interval about the difference 0 contains 0 and no difference is
    // claimed. The pooled deviation is sqrt((12 + 12) / 14) = 1.31.
    EXPECT_NE(result.out.find("same.txt against a.txt: no difference proven at 95% confidence (Student's t, pooled "
                              "sd 1.31).\n"),
              std::string::npos)
        << result.out;
    // The mean is 118 / 8 = 14.75, which is 3.75 above 11. The squares sum to 11.5, so the pooled
    // deviation is sqrt(23.5 / 14) = 1.30, and 2.145 * 1.30 * sqrt(1/4) gives 1.39.
    EXPECT_NE(result.out.find("apart.txt against a.txt: the means differ by 3.75 +/- 1.39 at 95% confidence "
                              "(Student's t, pooled sd 1.30).\n"),
              std::string::npos)
        << result.out;
}

TEST(Compare, SharesInPerCentAreEachSetsBarsOverItsOwnValues)
{
    // Classes of 28 and 31, a mark in the middle of each bin: the picture
    // is that of the counts' shares, in hundredths of a per cent.
    const int counts[2][11] = {{0, 0, 1, 1, 3, 10, 7, 3, 1, 2, 0}, {0, 0, 0, 0, 1, 3, 10, 11, 3, 3, 0}};
    ScratchFolder folder;
    for (int set = 0; set < 2; ++set) {
        std::string marks;
        // A bin's marks are 5, 15 and so on up to 95. The eleventh bin would give 105, outside the
        // range, but its count is 0 in both classes.
        for (int bin = 0; bin < 11; ++bin)
            for (int mark = 0; mark < counts[set][bin]; ++mark)
                marks += std::to_string(bin * 10 + 5) + "\n";
        folder.write(set == 0 ? "7A.txt" : "7B.txt", marks);
    }
    // The style, the caption and both labels are part of the picture, so they must match the
    // golden chart's; the size is left at the default.
    RunResult result = runToEnd({HISTOGRAM_PROGRAM, "--no-wait", "-o", "chart.png", "-n", "-r", "0:100", "-b", "10",
                                 "--percent", "--style", "report", "--xlabel", "Mark", "--label", "7A", "--label",
                                 "7B", "7A.txt", "7B.txt"},
                                folder.path(), "", Environment{{"LC_ALL=C"}, {"DISPLAY"}});
    EXPECT_EQ(result.status, 0) << result.err;
    PalettePicture picture;
    // Stops here if the file cannot be read, as the comparison below needs its pixels.
    ASSERT_TRUE(readPalettePng(folder / "chart.png", picture));
    EXPECT_TRUE(matchesGolden(picture, "two-classes-percent"));
}

// The sign is part of the check: the difference is the later set's mean less the first one's, and
// some.txt, with the larger mean, is given first.
TEST(Compare, TheDifferenceOfTheMeansIsRoundedFromTheirExactSums)
{
    // 10 ones among 80 values against 80 zeros: the means differ by
    // -0.125 exactly, which rounds half away from zero to -0.13 (a binary
    // float's halves go to even, -0.12).
    ScratchFolder folder;
    std::string some, none;
    // Ten ones in 80 give exactly 10/80 = 0.125, a tie at the second decimal. Other counts would
    // mostly miss the tie and test nothing about rounding.
    for (int value = 0; value < 80; ++value) {
        some += value < 10 ? "1\n" : "0\n";
        none += "0\n";
    }
    folder.write("some.txt", some);
    folder.write("none.txt", none);
    RunResult result = runToEnd({HISTOGRAM_PROGRAM, "--no-wait", "-o", "chart.png", "-n", "-r", "0:1", "--stats",
                                 "some.txt", "none.txt"},
                                folder.path(), "", Environment{{"LC_ALL=C"}, {"DISPLAY"}});
    // The squares about the means sum to 10 - 100/80 = 8.75 and 0, so the pooled deviation is
    // sqrt(8.75 / 158) = 0.24, and the interval comes to 0.07.
    EXPECT_NE(result.out.find("none.txt against some.txt: the means differ by -0.13 +/- 0.07 at 95% confidence "
                              "(Student's t, pooled sd 0.24).\n"),
              std::string::npos)
        << result.out;
}

// Worked sizes: 3.5 in is 336 pixels or 252 points; 9 cm is 255.1 points, rounded to 255; 200 pt
// is 266.7 pixels, rounded to 267.
TEST(Compare, ASizeIsTheWindowsAndThePicturesInItsUnits)
{
    // Pixels; inches of a PNG or an SVG at 96 a pixel, of a PDF at 72 a
    // point; centimetres; points, which are 4/3 pixels.
    const struct {
        // The check is a shell command that succeeds only if the written file states the expected
        // size. It needs the tools file and pdfinfo on the machine.
        const char *size, *picture, *check;
    } cases[] = {
        {"800x600", "chart.png", "file chart.png | grep -q '800 x 600'"},
        {"3.5x2.5in", "chart.png", "file chart.png | grep -q '336 x 240'"},
        {"3.5x2.5in", "chart.svg", "grep -q 'width=\"336px\" height=\"240px\"' chart.svg"},
        {"3.5x2.5in", "chart.pdf", "pdfinfo chart.pdf | grep -q '^Page size: *252 x 180 pts'"},
        {"9x7cm", "chart.pdf", "pdfinfo chart.pdf | grep -q '^Page size: *255 x 198 pts'"},
        {"300x200pt", "chart.svg", "grep -q 'width=\"400px\" height=\"267px\"' chart.svg"},
    };
    ScratchFolder folder;
    folder.write("a.txt", "1 2 2 3\n");
    // The cases share a folder and reuse picture names, but the sizes expected under one name
    // differ, so a picture left by an earlier case cannot pass for a new one.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.picture);
        // Nothing but the ending of the -o name tells the program which format to write.
        RunResult result = runToEnd({HISTOGRAM_PROGRAM, "--no-wait", "-n", "-r", "1:3", "--size", c.size, "-o",
                                     c.picture, "a.txt"},
                                    folder.path(), "", Environment{{"LC_ALL=C"}, {"DISPLAY"}});
        EXPECT_EQ(result.status, 0) << result.err;
        // The status is 0 only if both the cd and the check succeed; in a pipeline, grep's status
        // is the one that counts. The quotes keep a path with blanks in one piece.
        EXPECT_EQ(std::system(("cd '" + folder.path() + "' && " + c.check).c_str()), 0);
    }
}

// A two-sided 95% interval leaves 2.5% in each tail, which is why the 0.975 quantile is asked for.
// The rows run from one degree of freedom, where the tails are heaviest, to 1000, close to the
// normal distribution's 1.96.
TEST(Compare, TheQuantilesOfStudentsTAreThoseOfItsTables)
{
    // Two-sided 95%: the 0.975 quantile, as statistics tables give it.
    const struct {
        double degrees, quantile;
    } table[] = {{1, 12.7062}, {2, 4.3027}, {5, 2.5706}, {10, 2.2281}, {30, 2.0423}, {100, 1.9840}, {1000, 1.9623}};
    // The table is rounded to four decimals and so may be off by 0.00005; the tolerance is just
    // above that.
    for (const auto &row : table)
        EXPECT_NEAR(double(studentQuantile(0.975L, row.degrees)), row.quantile, 0.00006) << row.degrees;
}

}  // namespace
