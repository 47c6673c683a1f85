// The chart drawn off screen and read back pixel by pixel.
#include "histogram.h"

#include "chart_invariant.h"
#include "escape.h"
#include "golden.h"
#include "graphics.h"
#include "pixels.h"
#include "program_text.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Golden pictures: whole charts drawn off screen and compared pixel for
// pixel, by colour number, with committed pictures. They pin the labels'
// digits, padding and places, the fill pattern and where it is anchored, the
// outlines and the 3-D recession. After a deliberate change of the chart,
// remake them with
//   HISTOGRAM_REMAKE_GOLDEN=1 build-tests/tests/chart_test --gtest_filter='ChartGolden*'
// and look at each picture in tests/golden/ before committing it.
struct GoldenChart {
    const char *name;
    int counts[9];
    const char *title;
};

const GoldenChart goldenCharts[] = {
    {"example", {1, 2, 3, 0, 0, 0, 0, 0, 4}, "Histogram"},
    {"mixed-counts", {0, 7, 12, 29, 0, 1, 17, 9, 23}, "Histogram"},  // one and two digits, zeros, the tallest unscaled bar
    {"title", {1, 2, 3, 0, 0, 0, 0, 0, 4}, "Class 7B, spring term"},  // centred on the title's line
    // Shortened by whole characters, a UTF-8 one and an escaped control among them.
    {"long-title", {0, 7, 12, 29, 0, 1, 17, 9, 23},
     "R\xc3\xa9sultats de la classe 7B\t au trimestre de printemps, deuxi\xc3\xa8me examen, toutes sections"},
    // Scaled: the tallest bar 348 pixels high, each label its true count.
    {"scaled-counts", {32, 150, 33, 0, 0, 0, 0, 0, 9}, "Histogram"},
    {"scaled-bar-of-one", {1, 149, 0, 0, 0, 0, 0, 0, 0}, "Histogram"},  // still shows its fill
    // Scaling starts at a count of 30.
    {"unscaled-29", {29, 0, 0, 0, 0, 0, 0, 0, 0}, "Histogram"},
    {"scaled-30", {30, 0, 0, 0, 0, 0, 0, 0, 0}, "Histogram"},
    {"flat-bars", {0, 0, 0, 0, 0, 0, 0, 0, 0}, "Histogram"},
};

// Saves the current window's picture as the golden picture of that name.
void remakeGolden(const std::string &name, const std::string &title)
{
    ScratchFolder folder;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    closegraph(ALL_WINDOWS);  // an off-screen window keeps its picture as Histogram.png
    ASSERT_EQ(chdir(here), 0);
    std::filesystem::copy_file(folder / (title + ".png"), goldenPath(name),
                               std::filesystem::copy_options::overwrite_existing);
}

TEST(ChartGolden, ChartsEqualTheirCommittedPicturesPixelForPixel)
{
    unsetenv("DISPLAY");
    for (const GoldenChart &golden : goldenCharts) {
        SCOPED_TRACE(golden.name);
        histogram(9, golden.counts, golden.title);
        if (std::getenv("HISTOGRAM_REMAKE_GOLDEN")) {
            remakeGolden(golden.name, escaped(golden.title));
            continue;
        }
        EXPECT_TRUE(matchesGolden(currentWindowPicture(640, 480), golden.name));
        closegraph(ALL_WINDOWS);
    }
    // No bars at all: the frame, the axes and the captions.
    histogram(0, nullptr);
    if (std::getenv("HISTOGRAM_REMAKE_GOLDEN"))
        remakeGolden("no-bars", "Histogram");
    else
        EXPECT_TRUE(matchesGolden(currentWindowPicture(640, 480), "no-bars"));
    closegraph(ALL_WINDOWS);
}

}  // namespace

namespace {

// Charts of other ranges: more bars sharing the room between the axes,
// bins, negative labels, counts too wide for the usual places. Remade as
// the ones above.
struct GoldenRangeChart {
    const char *name, *range, *width;
    std::vector<int> counts;
    bool outsideBars = false;  // the first and the last count are those of the values outside
    const char *caption = "Data";
    ChartStyle style = ChartStyle::screen;
    const char *countCaption = "#";
    bool logCounts = false;
    std::vector<std::string> setNames = {};  // data sets compared: counts holds each one's in turn
    long long countTop = 0;
    bool percent = false;  // the counts are basis points of each set's values
    int windowWidth = 640, windowHeight = 480;
};

// The charts people make of their data, on a screen and for a report.
const std::vector<int> reactionTimes{280, 10699, 18864, 11808, 5159, 2002, 740, 284, 96, 38, 17, 3, 10};
const std::vector<int> fortyBars{1203, 2577, 4410, 6702, 9105, 11883, 14620, 17011, 19347, 21006, 22470, 23381, 24015,
                                 24400, 24388, 23904, 23003, 21677, 20140, 18321, 16402, 14400, 12511, 10733, 9101,
                                 7630, 6311, 5170, 4182, 3342, 2650, 2081, 1617, 1245, 949, 716, 536, 397, 290, 7};
const std::vector<int> likert{9, 17, 21, 19, 8};
const std::vector<int> classOf25{0, 0, 1, 2, 3, 5, 6, 4, 2, 1, 1};
const std::vector<int> tenMillionDice{1666234, 1667891, 1665012, 1668633, 1666001, 1666229};

const std::vector<int> reactionSeconds{7, 21, 51, 83, 81, 80, 53, 42, 25, 19, 14, 8, 5, 4, 4, 2, 1, 0};
const std::vector<int> latencies{
    0,  25, 94, 161, 229, 261, 274, 246, 212, 224, 169, 166, 141, 134, 96, 81, 57, 70, 47, 50, 42, 24, 25, 25, 30,
    17, 19, 12, 5,   9,   13,  4,   5,   4,   4,   0,   2,   3,   2,   1,  2,  2,  2,  1,  1,  0,  1,  1,  0,  0,
    0,  0,  3,  0,   0,   0,   1,   0,   0,   0,   0,   0,   0,   0,   0,  0,  0,  0,  0,  1,  0,  0,  0,  0,  1,
    1,  0,  0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0};

const GoldenRangeChart goldenRangeCharts[] = {
    // Reaction times in seconds in bins of 0.05: a value axis with marks at
    // round edges reads better than a label under every bar.
    {"decimal-axis", "0.15:1", "0.05", reactionSeconds, false, "s"},
    {"decimal-axis-report", "0.15:1", "0.05", reactionSeconds, false, "s", ChartStyle::report},
    // A hundred bins of 10 ms: flat bars that touch, read against a value axis.
    {"hundred-bins", "0:999", "10", latencies, false, "ms"},
    {"hundred-bins-report", "0:999", "10", latencies, false, "ms", ChartStyle::report},
    // Latencies with a long tail on a logarithmic count axis: a count of 1
    // stands a decade high beside 1,726; an empty bin has no bar.
    {"log-counts", "0:999", "100", {1726, 1011, 208, 38, 10, 4, 1, 2, 0, 0}, false, "ms", ChartStyle::screen, "#",
     true},
    {"log-counts-report", "0:999", "100", {1726, 1011, 208, 38, 10, 4, 1, 2, 0, 0}, false, "ms", ChartStyle::report,
     "#", true},
    {"marks-0-10", "0:10", nullptr, {3, 0, 1, 2, 5, 8, 6, 4, 2, 1, 2}},
    // One bar more than the usual places hold: all share the room between the axes.
    {"ten-bars", "1:10", nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"one-bar-per-value", "1:25", nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3,
                                            2, 1}},
    // Round bins of 5, their edges at its multiples: the last as wide as the others.
    {"round-bins", "0:100", nullptr, {153, 141, 147, 156, 147, 157, 152, 141, 153, 129, 126, 149, 159, 127, 164, 159,
                                      130, 161, 156, 159, 34}},
    // Bins of 5 asked for from 0: the last, of 100 alone, says it is narrower.
    {"binned", "0:100", "5", {153, 141, 147, 156, 147, 157, 152, 141, 153, 129, 126, 149, 159, 127, 164, 159, 130,
                              161, 156, 159, 34}},
    // Bins of 4 asked for over the usual values, in the usual places: the last, of 9 alone, says so.
    {"narrower-last-bin", nullptr, "4", {5, 7, 2}},
    // Latencies with a long tail: the values outside counted in bars at the ends.
    {"outside-shown", "0:999", "100", {12, 480, 1210, 830, 402, 199, 93, 41, 20, 9, 4, 137}, true},
    // Temperatures: negative bins with ".." between their bounds, and a caption from the data.
    {"negative-bins", "-20:38", nullptr, {3, 9, 24, 41, 52, 60, 71, 55, 30, 14, 6, 1}, false, "Temperature"},
    // Reaction times in bins of 200 ms: counts of five digits, each over its own bar.
    {"reaction-times", "0:2599", "200", reactionTimes, false, "ms"},
    {"reaction-times-report", "0:2599", "200", reactionTimes, false, "ms", ChartStyle::report},
    // A caption too long for one line right of the arrowhead: on two, whole.
    {"reaction-times-captioned", "0:2599", "200", reactionTimes, false, "reaction time (ms)", ChartStyle::report,
     "trials"},
    // Forty bars: their counts stand upright, each in its bar's column.
    {"forty-bars", "1:40", nullptr, fortyBars},
    {"forty-bars-report", "1:40", nullptr, fortyBars, false, "Data", ChartStyle::report},
    // Five answers of a Likert scale spread over the whole width.
    {"likert", "1:5", nullptr, likert, false, "Answer"},
    {"likert-report", "1:5", nullptr, likert, false, "Answer", ChartStyle::report},
    // A class of 25, marks out of 10: small counts still reach near the top.
    {"class-of-25", "0:10", nullptr, classOf25, false, "Mark"},
    {"class-of-25-report", "0:10", nullptr, classOf25, false, "Mark", ChartStyle::report},
    // Ten million dice rolls: counts of seven digits.
    {"ten-million-dice", "1:6", nullptr, tenMillionDice},
    {"ten-million-dice-report", "1:6", nullptr, tenMillionDice, false, "Data", ChartStyle::report},
    // The worked example for a report, its axes captioned.
    {"example-report", nullptr, nullptr, {1, 2, 3, 0, 0, 0, 0, 0, 4}, false, "Mark", ChartStyle::report,
     "Students"},
    {"negative-labels", "-4:4", nullptr, {2, 0, 5, 7, 9, 7, 5, 0, 1}},
    {"wide-counts", nullptr, nullptr, {968, 1007, 1021, 1036, 991, 977, 0, 0, 0}},
    {"widest-bins", "-2147483648:2147483647", nullptr, {2147483647, 0, 0, 1000000, 7, 2147483647}},
    // Counts as wide as three bars: their labels stand above one another.
    // Two and three classes' marks in bins of 10, side by side, a legend
    // naming them; a long name shortened to its share of the legend.
    {"two-classes", "0:100", "10", {0, 0, 1, 1, 3, 10, 7, 3, 1, 2, 0, 0, 0, 0, 0, 1, 3, 10, 11, 3, 3, 0}, false, "Mark",
     ChartStyle::screen, "#", false, {"7A", "7B"}},
    {"two-classes-report", "0:100", "10", {0, 0, 1, 1, 3, 10, 7, 3, 1, 2, 0, 0, 0, 0, 0, 1, 3, 10, 11, 3, 3, 0}, false,
     "Mark", ChartStyle::report, "#", false, {"7A", "7B"}},
    {"three-classes", "0:100", "10", {0, 0, 1, 1, 3, 10, 7, 3, 1, 2, 0, 0, 0, 0, 0, 1, 3, 10, 11, 3, 3, 0,
                                      0, 1, 1, 5, 3, 7, 3, 4, 1, 0, 0}, false, "Mark", ChartStyle::screen, "#", false,
     {"7A (Smith)", "7B", "7C, the class with the longest name of all"}},
    {"three-classes-report", "0:100", "10", {0, 0, 1, 1, 3, 10, 7, 3, 1, 2, 0, 0, 0, 0, 0, 1, 3, 10, 11, 3, 3, 0,
                                             0, 1, 1, 5, 3, 7, 3, 4, 1, 0, 0}, false, "Mark", ChartStyle::report, "#",
     false, {"7A (Smith)", "7B", "7C, the class with the longest name of all"}},
    // Classes of 28 and 31 as shares of their own, in per cent.
    {"two-classes-percent", "0:100", "10", {0, 0, 357, 357, 1071, 3571, 2500, 1071, 357, 714, 0,
                                            0, 0, 0, 0, 323, 968, 3226, 3548, 968, 968, 0}, false, "Mark",
     ChartStyle::report, "%", false, {"7A", "7B"}, 0, true},
    // A count axis up to 20 however tall the bars, for charts side by side.
    {"count-top", "0:100", "10", {0, 0, 1, 1, 3, 10, 7, 3, 1, 2, 0}, false, "Mark", ChartStyle::screen, "#", false,
     {}, 20},
    // Charts of other sizes: the layout follows, the text keeps its size.
    {"three-classes-800x600", "0:100", "10", {0, 0, 1, 1, 3, 10, 7, 3, 1, 2, 0, 0, 0, 0, 0, 1, 3, 10, 11, 3, 3, 0,
                                              0, 1, 1, 5, 3, 7, 3, 4, 1, 0, 0}, false, "Mark", ChartStyle::screen,
     "#", false, {"7A", "7B", "7C"}, 0, false, 800, 600},
    {"reaction-times-column", "0:2599", "200", reactionTimes, false, "ms", ChartStyle::report, "#", false, {}, 0,
     false, 252, 180},
    {"stacked-labels", "1:25", nullptr, {1234567, 1234567, 1234567, 1234567, 1234567, 1234567, 1234567, 1234567,
                                         1234567, 1234567, 7654321, 7654321, 7654321, 7654321, 7654321, 1, 1, 1, 1, 1,
                                         1, 1, 1, 1, 1}},
};

ValueRange fittedRange(const char *text, const char *width, const BarRoom &room = chartRoom)
{
    ValueRange range;
    EXPECT_EQ(text ? parseRange(text, range) : "", "");
    EXPECT_EQ(width ? parseBinWidth(width, range) : "", "");
    EXPECT_EQ(fitBins(range, room), "");
    return range;
}

TEST(ChartGolden, ChartsOfOtherRangesEqualTheirCommittedPictures)
{
    unsetenv("DISPLAY");
    for (const GoldenRangeChart &golden : goldenRangeCharts) {
        SCOPED_TRACE(golden.name);
        ValueRange range =
            fittedRange(golden.range, golden.width, chartRoomFor(ChartGeometry::ofSize(golden.windowWidth, golden.windowHeight)));
        range.belowBar = range.aboveBar = golden.outsideBars;  // as counting values outside gives them
        ASSERT_EQ(std::size_t(range.bars()) * std::max<std::size_t>(1, golden.setNames.size()), golden.counts.size());
        ChartOptions options;
        options.setNames = golden.setNames;
        options.countTop = golden.countTop;
        options.width = golden.windowWidth;
        options.height = golden.windowHeight;
        options.percent = golden.percent;
        options.classic = false;  // charts of runs with a range or a bin width
        options.style = golden.style;
        options.valueAxis = golden.caption;
        options.countAxis = golden.countCaption;
        options.logCounts = golden.logCounts;
        histogram(range.bars(), golden.counts.data(), "Histogram", range, options);
        if (std::getenv("HISTOGRAM_REMAKE_GOLDEN")) {
            remakeGolden(golden.name, "Histogram");
            continue;
        }
        EXPECT_TRUE(matchesGolden(currentWindowPicture(golden.windowWidth, golden.windowHeight), golden.name));
        closegraph(ALL_WINDOWS);
    }
}

// Text measured as the chart measures it.
int measuredText(const std::string &text, int charSize)
{
    return measuretext(SANS_SERIF_FONT, charSize, text.c_str());
}

// Closes every window when a test ends, however it ends: one that a failed
// assertion left open would otherwise change what later tests see.
struct WindowsClosed {
    ~WindowsClosed() { closegraph(ALL_WINDOWS); }
};

TEST(ChartLabels, EveryLabelStaysInsideTheFrameWhateverTheCounts)
{
    unsetenv("DISPLAY");
    WindowsClosed closed;
    // What the title's band and the strip below the frame hold without bars.
    histogram(0, nullptr);
    const PalettePicture empty = currentWindowPicture(640, 480);
    closegraph(ALL_WINDOWS);
    const struct {
        const char *range;
        std::vector<int> counts;
    } charts[] = {
        {"1:25", std::vector<int>(25, 2147483647)},
        {"1:25", {2147483647, 1, 1000000000, 0, 2147483647, 5, 123456789, 0, 2147483647, 1, 2147483647, 0, 7,
                  2147483647, 0, 1, 2147483647, 99999, 0, 2147483647, 3, 2147483647, 0, 1, 2147483647}},
        {"-2147483648:2147483647", std::vector<int>(6, 2147483647)},
        {"1:3", {2147483647, 0, 2147483646}},
    };
    for (const auto &chart : charts) {
        SCOPED_TRACE(chart.range + std::string(" ") + std::to_string(chart.counts[1]));
        ValueRange range = fittedRange(chart.range, nullptr);
        ASSERT_EQ(std::size_t(range.bins()), chart.counts.size());
        histogram(range.bins(), chart.counts.data(), "Histogram", range);
        const PalettePicture picture = currentWindowPicture(640, 480);
        // Under the frame, above where a narrower bar's note stands.
        for (int y : {0, 10, 20, 29, 451})
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(picture.indices[std::size_t(y * 640 + x)], empty.indices[std::size_t(y * 640 + x)])
                    << x << ", " << y;
        // The frame's top edge is whole: no label crosses it.
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(getpixel(x, 30), YELLOW) << x;
        closegraph(ALL_WINDOWS);
    }
}

}  // namespace

namespace {

TEST(ChartLabels, LabelsTooWideForASmallWindowDoNotFitIt)
{
    // Level with the value axis's arrowhead a label that reaches it does
    // not stand apart: such bins do not fit a narrow window, and others
    // are chosen.
    const std::vector<std::string> labels{"-1049075359..-512108854", "-512108853..-210406593"};
    EXPECT_TRUE(barsFit(labels, ChartGeometry()));
    EXPECT_FALSE(barsFit(labels, ChartGeometry::ofSize(241, 180)));
    ValueRange range;
    ASSERT_EQ(parseRange("-1049075359:-210406593", range), "");
    ASSERT_EQ(fitBins(range, chartRoomFor(ChartGeometry::ofSize(241, 180))), "");
    std::vector<std::string> chosen;
    for (int bin = 0; bin < range.bins(); ++bin)
        chosen.push_back(range.binLabel(bin));
    const ChartLayout layout = layoutChart(std::vector<int>(chosen.size(), 1), chosen, ChartStyle::report,
                                           measuredText, nullptr, CountAxis(), 1, ChartGeometry::ofSize(241, 180));
    EXPECT_EQ(brokenPromise(layout, ChartGeometry::ofSize(241, 180)), "");
}

TEST(ChartLabels, EveryLabelKeepsToItsPlaceOverRandomData)
{
    // Random ranges, widths and counts of every size, in both styles.
    std::mt19937 random(7);
    for (int chart = 0; chart < 400; ++chart) {
        ValueRange range;
        const long long lowest = std::uniform_int_distribution<long long>(-3000, 3000)(random);
        const long long span = std::uniform_int_distribution<long long>(0, chart % 2 ? 60 : 100000)(random);
        const std::string text = std::to_string(lowest) + ":" + std::to_string(lowest + span);
        ASSERT_EQ(parseRange(text.c_str(), range), "");
        if (fitBins(range, chartRoom) != "")
            continue;
        std::vector<int> counts;
        std::vector<std::string> labels;
        const int largest = std::vector<int>{9, 999, 99999, 2147483647}[std::size_t(chart % 4)];
        // Every third chart has all its counts equal: their labels side by side.
        const int same = std::uniform_int_distribution<int>(0, largest)(random);
        for (int bar = 0; bar < range.bars(); ++bar) {
            counts.push_back(chart % 3 == 0 ? same : std::uniform_int_distribution<int>(0, largest)(random));
            labels.push_back(range.binLabel(bar));
        }
        for (ChartStyle style : {ChartStyle::screen, ChartStyle::report}) {
            SCOPED_TRACE(text + " with counts up to " + std::to_string(largest));
            EXPECT_EQ(brokenPromise(layoutChart(counts, labels, style, measuredText)), "");
        }
    }
}

}  // namespace

namespace {

TEST(ChartLabels, ValueLabelsReadApartInThePicture)
{
    // Labels as wide as their columns, in one row and in two, read from the
    // pixels drawn: each label's ink apart from its neighbours'.
    unsetenv("DISPLAY");
    WindowsClosed closed;
    for (const char *text : {"10035318:10035322", "10035318:10035323", "1003531:1003535", "100353181:100353185",
                             "-99999:-99993", "100:111", "1:40", "-40:-1", "-20:38", "-2147483648:2147483647"}) {
        ValueRange range = fittedRange(text, nullptr);
        std::vector<int> counts(std::size_t(range.bars()), 3);
        std::vector<std::string> labels;
        for (int bar = 0; bar < range.bars(); ++bar)
            labels.push_back(range.binLabel(bar));
        for (ChartStyle style : {ChartStyle::screen, ChartStyle::report}) {
            SCOPED_TRACE(std::string(text) + (style == ChartStyle::report ? " report" : " screen"));
            ChartOptions options;
            options.classic = false;
            options.style = style;
            histogram(range.bars(), counts.data(), "Histogram", range, options);
            const ChartLayout layout = layoutChart(counts, labels, style, measuredText);
            EXPECT_EQ(brokenPromise(layout), "");
            EXPECT_EQ(valueLabelsRunTogether(layout, style == ChartStyle::report ? BLACK : WHITE), "");
            ownpicture();
            closegraph(ALL_WINDOWS);
        }
    }
}

// The contrast of two colours as text is measured: (L1 + 0.05) / (L2 + 0.05)
// of their relative luminances.
double contrast(const PalettePicture &picture, int a, int b)
{
    auto luminance = [&picture](int index) {
        auto linear = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(picture.red[std::size_t(index)]) + 0.7152 * linear(picture.green[std::size_t(index)]) +
               0.0722 * linear(picture.blue[std::size_t(index)]);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ChartLabels, EveryTextReadsAgainstWhatIsBehindIt)
{
    // In each label's box, as the picture file has it, two colours: the
    // text's and what is behind it, at least 4.5:1 apart.
    unsetenv("DISPLAY");
    WindowsClosed closed;
    ValueRange range = fittedRange("1:15", nullptr);
    std::vector<int> counts{19999, 1668633, 7, 0, 250, 31000, 12, 9, 44, 120000, 5, 6, 700, 8001, 2};
    std::vector<std::string> labels;
    for (int bar = 0; bar < range.bars(); ++bar)
        labels.push_back(range.binLabel(bar));
    for (ChartStyle style : {ChartStyle::screen, ChartStyle::report}) {
        SCOPED_TRACE(style == ChartStyle::report ? "report" : "screen");
        ChartOptions options;
        options.classic = false;
        options.style = style;
        histogram(range.bars(), counts.data(), "Histogram", range, options);
        ScratchFolder folder;
        const std::string path = folder / "chart.png";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(writepicture(fd), 0);
        close(fd);
        closegraph(ALL_WINDOWS);
        PalettePicture picture;
        ASSERT_TRUE(readPalettePng(path, picture));

        const ChartLayout layout = layoutChart(counts, labels, style, measuredText);
        std::vector<TextPlace> texts = layout.counts;
        texts.insert(texts.end(), layout.values.begin(), layout.values.end());
        for (const Tick &tick : layout.ticks)
            texts.push_back(tick.label);
        for (const TextPlace &text : texts) {
            SCOPED_TRACE(text.text);
            std::map<int, int> colors;
            for (int y = text.top; y <= text.bottom; ++y)
                for (int x = text.left; x <= text.right; ++x)
                    ++colors[picture.indices[std::size_t(y * picture.width + x)]];
            ASSERT_LE(colors.size(), 2u) << "more than the text and its background";
            ASSERT_EQ(colors.size(), 2u) << "no text drawn";
            EXPECT_GE(contrast(picture, colors.begin()->first, colors.rbegin()->first), 4.5);
        }
    }
}

}  // namespace
