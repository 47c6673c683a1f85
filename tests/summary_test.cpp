// The figures of --stats: the program's line for small data sets checked by
// hand, and the summary's figures over many values checked against an
// exact computation of this test's own, over a sorted list of the values.
#include "child_process.h"
#include "scratch_folder.h"
#include "summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct StatsRun {
    const char *what;
    std::vector<std::string> arguments;  // the data file is data.txt
    std::string data;
    std::string figures;  // the lines from "N=" on to the table's end
};

// The lines of standard output from the figures' one to the mode's.
std::string figuresIn(const std::string &out)
{
    const std::size_t from = out.find("N=");
    const std::size_t to = out.find("The mode is");
    return from == std::string::npos ? "" : out.substr(from, to - from);
}

TEST(Stats, TheFiguresOfSmallDataSetsAreThoseWorkedOutByHand)
{
    const StatsRun runs[] = {
        // Sorted 1 2 2 3 3 3 9 9 9 9: p25 at rank 2.25 is 2 + 0.25; the
        // squares about the mean 5 sum to 110, and 110 / 9 is 3.496^2.
        {"the worked example", {"example.txt"}, "10\n1 2 2 3 3 3 9 9 9 9\n",
         "N=10  min=1  p25=2.25  median=3  p75=9  p90=9  p99=9  max=9  mean=5.00  sd=3.50\n"},
        {"reaction times in seconds: the data's three places, two more where the figure needs them",
         {"-n", "-r", "auto"}, "0.412 0.38 0.5 0.455 1.2 0.391 0.62 0.47\n",
         "N=8  min=0.380  p25=0.40675  median=0.4625  p75=0.530  p90=0.794  p99=1.1594  max=1.200  mean=0.55350  "
         "sd=0.27215\n"},
        {"latencies with values outside the range shown, a mean of 361.8125 rounded half up",
         {"-n", "-r", "0:999", "--outside", "show"}, "12 45 1500 30 999 -3 250.5 61\n",
         "N=8  min=-3.0  p25=25.5  median=53.0  p75=437.625  p90=1149.3  p99=1464.93  max=1500.0  mean=361.813  "
         "sd=569.497\n"
         "The figures are of every value read, the 2 outside 0 to 999 among them.\n"},
        {"values dropped are in the figures too", {"-n", "-r", "0:999", "--outside", "drop"}, "12 45 1500 -3\n",
         "N=4  min=-3  p25=8.25  median=28.5  p75=408.75  p90=1063.5  p99=1456.35  max=1500  mean=388.50  "
         "sd=741.27\n"
         "The figures are of every value read, the 2 outside 0 to 999 among them.\n"},
        {"the zeros the classic table leaves out", {}, "5\n0 1 2 0 3\n",
         "N=5  min=0  p25=0  median=1  p75=2  p90=2.6  p99=2.96  max=3  mean=1.20  sd=1.30\n"
         "The figures are of every value read, the 2 zeros left out among them.\n"},
        {"one value: no deviation of a sample", {"-n"}, "7\n",
         "N=1  min=7  p25=7  median=7  p75=7  p90=7  p99=7  max=7  mean=7.00  sd=NA\n"},
        {"no value", {"-n"}, "\n", "N=0\n"},
        {"a European spreadsheet's column, a value missing",
         {"-c", "Masse_g", "-r", "auto"}, "Name;Masse_g\nA;10,57\nB;11,2\nC;-0,5\nD;NA\nE;12\n",
         "N=4  min=-0.50  p25=7.8025  median=10.885  p75=11.40  p90=11.76  p99=11.976  max=12.00  mean=8.3175  "
         "sd=5.9074\n"},
        {"a value with more places than are kept: every figure an interval that holds it",
         {"-n", "-r", "auto"}, "0.1234567891 0.5 2\n",
         "N=3  min=0.123456789..0.123456790  p25=0.311728394..0.311728396  median=0.500000000..0.500000001  "
         "p75=1.250000000..1.250000001  p90=1.700000000..1.700000001  p99=1.970000000..1.970000001  "
         "max=2.000000000..2.000000001  mean=0.87448559633..0.87448559734  sd=0.99274024753..0.99274025056\n"
         "A value has more than 9 decimal places: each is kept as the cell 0.000000001 wide that holds it, and "
         "each figure is the interval known to hold it.\n"},
        {"bins of two places over values of one: the figures at the data's own places", {"-n", "-r", "0:10", "-b",
                                                                                         "0.25"},
         "1.5 2.5 3.5\n", "N=3  min=1.5  p25=2.0  median=2.5  p75=3.0  p90=3.3  p99=3.48  max=3.5  mean=2.500  sd=1.000\n"},
        {"negative values and an exponent, a mean of 1.109375 rounded half away from zero", {"-n", "-r", "auto"},
         "-1.5 -0.25 3 7.125 -12 0 1e1 2.50\n",
         "N=8  min=-12.000  p25=-0.5625  median=1.250  p75=4.03125  p90=7.9875  p99=9.79875  max=10.000  "
         "mean=1.10938  sd=6.57357\n"},
    };
    ScratchFolder folder;
    for (const StatsRun &run : runs) {
        SCOPED_TRACE(run.what);
        const std::string file = run.arguments.empty() || run.arguments[0] != "example.txt" ? "data.txt" : "example.txt";
        folder.write(file, run.data);
        std::vector<std::string> argv = {HISTOGRAM_PROGRAM, "--stats", "--no-wait", "-o", "chart.png"};
        for (const std::string &argument : run.arguments)
            if (argument != "example.txt")
                argv.push_back(argument);
        argv.push_back(file);
        RunResult result = runToEnd(argv, folder.path(), "", Environment{{"LC_ALL=C"}, {"DISPLAY"}});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(figuresIn(result.out), run.figures);
    }
}

TEST(Stats, WithoutTheOptionTheRunPrintsNoFigures)
{
    ScratchFolder folder;
    folder.write("data.txt", "10\n1 2 2 3 3 3 9 9 9 9\n");
    RunResult result = runToEnd({HISTOGRAM_PROGRAM, "--no-wait", "-o", "chart.png", "data.txt"}, folder.path(), "",
                                Environment{{"LC_ALL=C"}, {"DISPLAY"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.find("N="), std::string::npos);
    const std::string lastRow = "   9         4         ****\n";
    EXPECT_EQ(result.out.find(lastRow) + lastRow.size(), result.out.find("The mode is"));
}

// A value in thousandths written as a file would write it, with no more
// places than it needs ("12", "-0.5", "3.125").
std::string written(long long thousandths)
{
    std::string text = std::to_string(thousandths < 0 ? -thousandths : thousandths);
    text.insert(0, std::size_t(std::max(0, 4 - int(text.size()))), '0');
    text.insert(text.size() - 3, ".");
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return (thousandths < 0 ? "-" : "") + text;
}

// A count of units of ten to the minus five as "%.5f" would show it exactly,
// trailing zeros cut down to three places.
std::string hundredThousandths(__int128 value)
{
    const bool negative = value < 0;
    unsigned long long magnitude = (unsigned long long)(negative ? -value : value);
    std::string text = std::to_string(magnitude);
    text.insert(0, std::size_t(std::max(0, 6 - int(text.size()))), '0');
    text.insert(text.size() - 5, ".");
    while (text.size() > text.find('.') + 4 && text.back() == '0')
        text.pop_back();
    return (negative ? "-" : "") + text;
}

TEST(Stats, FiguresOfManyValuesAreThoseOfTheSortedValues)
{
    // Values with up to three places, negative ones and far ones among them,
    // taken by either of the summary's ways in, as the readers hand them on.
    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    std::vector<long long> values;  // thousandths
    Summary summary;
    for (int i = 0; i < 50000; ++i) {
        long long value = (long long)(next() % 200001) - 100000;
        if (i % 7 == 0)
            value = value / 1000 * 1000;  // a whole number
        if (i % 1000 == 0)
            value *= 4000;  // far from the others
        values.push_back(value);
        if (i % 2 == 0) {
            DecimalNumber number;
            for (char c : written(value))
                number.add(c);
            summary.add(number);
        } else if (value % 1000 == 0) {
            summary.add(value / 1000, 0);
        } else {
            summary.add(value, 3);
        }
    }
    std::sort(values.begin(), values.end());
    const long long n = (long long)values.size();
    const Summary::Figures figures = summary.figures();
    EXPECT_EQ(figures.values, n);
    EXPECT_EQ(figures.cells, Summary::Cells::none);
    EXPECT_EQ(figures.min, written(values.front()).find('.') == std::string::npos
                               ? written(values.front()) + ".000"
                               : written(values.front()));
    struct Percentile {
        int percent;
        const std::string &shown;
    };
    for (const Percentile &percentile : {Percentile{25, figures.p25}, Percentile{50, figures.median},
                                         Percentile{75, figures.p75}, Percentile{90, figures.p90},
                                         Percentile{99, figures.p99}}) {
        // At rank (n - 1) p / 100 from the smallest, in hundredths of a rank.
        const long long at = (n - 1) * percentile.percent;
        const long long low = values[std::size_t(at / 100)], high = values[std::size_t((at + 99) / 100)];
        const __int128 exact = __int128(low) * 100 + __int128(high - low) * (at % 100);
        EXPECT_EQ(percentile.shown, hundredThousandths(exact)) << percentile.percent;
    }
    // The mean to five places, halves away from zero; the deviation's
    // square lies within half a unit of the one shown.
    __int128 sum = 0;
    for (long long value : values)
        sum += value;
    const __int128 twice = (sum < 0 ? -sum : sum) * 200 + n;
    const __int128 mean = (sum < 0 ? -1 : 1) * (twice / (2 * n));
    EXPECT_EQ(figures.mean, hundredThousandths(mean));
    __int128 squares = 0;  // n times the squares' sum about the mean, in millionths
    for (long long value : values)
        squares += (__int128(value) * n - sum) * (__int128(value) * n - sum);
    // squares / (n^2 (n - 1)) is the variance in millionths; sd shown in
    // hundred-thousandths is r: (r - 1/2)^2 <= variance * 10^4 <= (r + 1/2)^2.
    const std::string sd = figures.sd;
    const __int128 r = std::stoll(sd.substr(0, sd.find('.')) + sd.substr(sd.find('.') + 1));
    const __int128 scaledVariance4 = squares * 40000;  // 4 * 10^4 * n^2 (n - 1) * variance
    const __int128 below = (2 * r - 1) * (2 * r - 1), above = (2 * r + 1) * (2 * r + 1);
    const __int128 scale = __int128(n) * n * (n - 1);
    EXPECT_LE(below * scale, scaledVariance4) << sd;
    EXPECT_GE(above * scale, scaledVariance4) << sd;
}

TEST(Stats, TheFileIsReadIntoTheFiguresAsEachValueItsDigitsExactly)
{
    // Many values a line, as the readers' fast loop takes them: negative
    // and positive, with up to two places and trailing zeros, and whole
    // ones; over a range of whole numbers, of one place, and the data's
    // own. The figures must be those of each value's digits taken one by
    // one.
    std::uint32_t state = 777;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    std::string file;
    Summary expected;
    for (int i = 0; i < 20000; ++i) {
        const long long hundredths = (long long)(next() % 19001) - 9500;
        std::string text = (hundredths < 0 ? "-" : "") + std::to_string(std::abs(hundredths) / 100);
        if (i % 3)
            text += "." + std::to_string(std::abs(hundredths) / 10 % 10) + (i % 3 == 2 ? "0" : "") +
                    (i % 5 == 0 ? std::to_string(std::abs(hundredths) % 10) : "");
        file += text + (i % 10 == 9 ? "\n" : " ");
        DecimalNumber number;
        for (char c : text)
            number.add(c);
        expected.add(number);
    }
    const Summary::Figures f = expected.figures();
    const std::string line = "N=" + std::to_string(f.values) + "  min=" + f.min + "  p25=" + f.p25 +
                             "  median=" + f.median + "  p75=" + f.p75 + "  p90=" + f.p90 + "  p99=" + f.p99 +
                             "  max=" + f.max + "  mean=" + f.mean + "  sd=" + f.sd + "\n";
    ScratchFolder folder;
    folder.write("data.txt", file);
    for (const std::vector<std::string> &range :
         {std::vector<std::string>{"-r", "-100:100"}, {"-r", "-100:100", "-b", "0.5"}, {"-r", "auto"}}) {
        SCOPED_TRACE(range.back());
        std::vector<std::string> argv = {HISTOGRAM_PROGRAM, "--stats", "--no-wait", "-o", "chart.png", "-n"};
        argv.insert(argv.end(), range.begin(), range.end());
        argv.push_back("data.txt");
        RunResult result = runToEnd(argv, folder.path(), "", Environment{{"LC_ALL=C"}, {"DISPLAY"}});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(figuresIn(result.out), line);
    }
}

TEST(Stats, PastItsBoundTheSummaryGivesIntervalsThatHoldTheFigures)
{
    // Twice as many different whole values as the bound, 0 to 2^21 - 1,
    // each once: the exact figures are known by formula.
    Summary summary;
    const long long n = (long long)Summary::mostDistinct * 2 + 10;
    for (long long value = 0; value < n; ++value)
        summary.add(value * 7 % n, 0);  // in an order that is not sorted
    const Summary::Figures figures = summary.figures();
    EXPECT_EQ(figures.values, n);
    EXPECT_EQ(figures.cells, Summary::Cells::tooManyValues);
    EXPECT_EQ(figures.cellWidth, "10");
    // The interval of each figure holds the exact one: the values are 0 to
    // n - 1 once each, so the percentile p is (n - 1) p / 100.
    auto holds = [](const std::string &interval, long double exact) {
        const std::size_t dots = interval.find("..");
        if (dots == std::string::npos)
            return false;
        return std::stold(interval.substr(0, dots)) <= exact && exact <= std::stold(interval.substr(dots + 2));
    };
    EXPECT_TRUE(holds(figures.min, 0)) << figures.min;
    EXPECT_TRUE(holds(figures.max, n - 1)) << figures.max;
    EXPECT_TRUE(holds(figures.p25, (n - 1) * 0.25L)) << figures.p25;
    EXPECT_TRUE(holds(figures.median, (n - 1) * 0.5L)) << figures.median;
    EXPECT_TRUE(holds(figures.p99, (n - 1) * 0.99L)) << figures.p99;
    EXPECT_TRUE(holds(figures.mean, (n - 1) / 2.0L)) << figures.mean;
    // sd of 0..n-1: sqrt(n (n + 1) / 12)
    EXPECT_TRUE(holds(figures.sd, std::sqrt((long double)n * (n + 1) / 12))) << figures.sd;
    EXPECT_EQ(figures.median.substr(0, figures.median.find("..")), "1048580")
        << "the cell's lower end, not a value rounded";
}

}  // namespace
