// The chart drawn off screen and read back pixel by pixel.
#include "histogram.h"

#include "escape.h"
#include "golden.h"
#include "graphics.h"
#include "pixels.h"
#include "program_text.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The chart's geometry as its picture shows it.
const struct {
    int frameTop = 30, frameBottom = 450;
    int firstBarLeft = 110, barPitch = 45, barWidth = 30, pixelsPerCount = 12, baseLine = 419, depth = 10;
    int countLabelDx = 10, countLabelDy = -31;  // from the bar's left and top edges
    int numberDx = 4, numberTop = 424;          // from the bar's left edge; fixed y
} chart;

const int baseLine = chart.baseLine;

int barLeft(int bar) { return chart.firstBarLeft + chart.barPitch * bar; }
int barRight(int bar) { return barLeft(bar) + chart.barWidth; }
int barTop(int count) { return chart.baseLine - chart.pixelsPerCount * count; }

// The run of pixels of a colour that crosses the given point along a row.
int runWidthAt(int x, int y)
{
    int color = getpixel(x, y), left = x, right = x;
    while (getpixel(left - 1, y) == color)
        --left;
    while (getpixel(right + 1, y) == color)
        ++right;
    return right - left + 1;
}

class ChartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { unsetenv("DISPLAY"); }
    void TearDown() override { closegraph(ALL_WINDOWS); }
};

TEST_F(ChartTest, FrameAxesTitleAndCaptionsStandWhereTheyBelong)
{
    const int *counts = exampleCounts;
    histogram(9, counts);

    // The yellow frame, one pixel wide, and nothing yellow just inside it.
    for (int x : {0, 320, 639})
        EXPECT_EQ(getpixel(x, chart.frameTop), YELLOW) << x;
    for (int y : {chart.frameTop, 240, chart.frameBottom}) {
        EXPECT_EQ(getpixel(0, y), YELLOW);
        EXPECT_EQ(getpixel(639, y), YELLOW);
    }
    EXPECT_EQ(getpixel(1, 240), BLACK);
    EXPECT_EQ(getpixel(320, 31), BLACK);

    // White axes, two pixels wide, with arrowheads at their far ends.
    EXPECT_EQ(getpixel(60, 240), WHITE);
    EXPECT_EQ(runWidthAt(60, 240), 2);
    EXPECT_EQ(getpixel(530, 420), WHITE);
    EXPECT_EQ(getpixel(55, 65), WHITE);
    EXPECT_EQ(getpixel(65, 65), WHITE);
    EXPECT_EQ(getpixel(555, 415), WHITE);
    EXPECT_EQ(getpixel(555, 425), WHITE);

    // The title: white text above the frame, about 21 pixels high and 12 wide
    // per character for its nine characters.
    int inkLeft = 640, inkRight = -1, inkTop = 480, inkBottom = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 640; ++x)
            if (getpixel(x, y) == WHITE) {
                inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
            }
    EXPECT_GE(inkLeft, 275);
    EXPECT_LE(inkLeft, 280);
    EXPECT_NEAR(inkRight - inkLeft + 1, 9 * 11, 15);
    EXPECT_GE(inkBottom - inkTop + 1, 14) << "too small to read";
    EXPECT_LT(inkBottom, 30) << "the title runs into the frame";

    // The captions: "#" above the vertical arrowhead, "Data" right of the other.
    EXPECT_GT(countOf(WHITE, 55, 35, 75, 58), 10);
    EXPECT_GT(countOf(WHITE, 565, 405, 620, 426), 30);
}

TEST_F(ChartTest, EachBarHasItsColourOutlineAndLabels)
{
    const int *counts = exampleCounts;
    histogram(9, counts);

    for (int bar = 0; bar < 9; ++bar) {
        SCOPED_TRACE("bar " + std::to_string(bar));
        int left = barLeft(bar), right = barRight(bar), top = barTop(counts[bar]), color = bar + 1;

        if (counts[bar] > 0) {
            // The face inside its outline: the bar's colour interleaved with black.
            EXPECT_EQ(colorsIn(left + 3, top + 3, right - 3, baseLine - 3), (std::set<int>{BLACK, color}));
            // The white outline: front edges, the side's back edge, the top's back edge.
            EXPECT_EQ(getpixel(left, (top + baseLine) / 2), WHITE);
            EXPECT_EQ(getpixel(right, (top + baseLine) / 2), WHITE);
            EXPECT_EQ(getpixel(right + chart.depth, (top + baseLine) / 2 - chart.depth / 2), WHITE);
        }
        EXPECT_EQ(getpixel((left + right) / 2, top), WHITE) << "front top edge";
        EXPECT_EQ(getpixel((left + right) / 2, baseLine), WHITE) << "front bottom edge";
        EXPECT_EQ(getpixel((left + right) / 2 + chart.depth, top - chart.depth / 2), WHITE) << "the top's back edge";
        EXPECT_EQ(countOf(color, left, top - 4, right + 12, baseLine), counts[bar] ? countOf(color, left, top, right, baseLine) : 0)
            << "fill outside the front face";

        // The count in the bar's colour, ending above the bar's top face.
        int labelLeft = left + chart.countLabelDx, labelTop = top + chart.countLabelDy;
        EXPECT_GT(countOf(color, labelLeft, labelTop, labelLeft + 30, top - 9), 10);
        EXPECT_EQ(countOf(color, labelLeft, top - 8, labelLeft + 30, top - 1), 0);
        // The bar's number in white, between the axis and the frame's bottom.
        EXPECT_GT(countOf(WHITE, left + chart.numberDx, chart.numberTop, left + 40, chart.frameBottom - 1), 10);
        EXPECT_EQ(colorsIn(left, chart.frameBottom + 1, right, 479), (std::set<int>{BLACK}));
    }
}

TEST_F(ChartTest, LargeCountsAreScaledIntoTheFrameWithTheirTrueLabels)
{
    // The largest count gets 348 pixels: its top edge at y 71, its label at
    // y 40, inside the frame and clear of the title.
    const int counts[9] = {32, 150, 33, 0, 0, 0, 0, 0, 9};
    histogram(9, counts);
    const int tops[9] = {419 - 74, 71, 419 - 77, 419, 419, 419, 419, 419, 419 - 21};
    for (int bar : {0, 1, 2, 8}) {
        SCOPED_TRACE("bar " + std::to_string(bar));
        int left = barLeft(bar), right = barRight(bar), color = bar + 1;
        EXPECT_EQ(getpixel(left + 15, tops[bar]), WHITE) << "top edge";
        EXPECT_EQ(getpixel(left + 15, tops[bar] - 2), BLACK) << "above the top edge";
        EXPECT_EQ(colorsIn(left + 3, tops[bar] + 3, right - 3, 416), (std::set<int>{BLACK, color}));
        // The true count, ending above the bar's top face.
        EXPECT_GT(countOf(color, left + 10, tops[bar] - 31, left + 50, tops[bar] - 9), 10);
        EXPECT_EQ(countOf(color, 0, 0, 639, tops[bar] - 32), 0) << "the label is not where it belongs";
    }
    // A count of 0 stays flat in a scaled chart: no fill above its base.
    for (int bar = 3; bar <= 7; ++bar)
        EXPECT_EQ(countOf(bar + 1, barLeft(bar) + 1, 412, barRight(bar) - 1, 418), 0) << "bar " << bar;
    // The frame and the title are untouched.
    for (int x = 0; x < 640; ++x)
        ASSERT_EQ(getpixel(x, 30), YELLOW) << x;
    EXPECT_EQ(colorsIn(0, 0, 639, 29), (std::set<int>{BLACK, WHITE}));
    // The label of 150 says 150: three digits' worth of ink, wider than two.
    int inkRight = 0;
    for (int x = barLeft(1); x < 640; ++x)
        if (countOf(GREEN, x, 40, x, 62) > 0)
            inkRight = x;
    EXPECT_GT(inkRight - (barLeft(1) + 10), 26);
}

TEST_F(ChartTest, AScaledBarOfOneStillShowsItsFill)
{
    const int counts[9] = {1, 149, 0, 0, 0, 0, 0, 0, 0};
    histogram(9, counts);
    EXPECT_EQ(getpixel(barLeft(0) + 15, 415), WHITE) << "a bar of 4 pixels";
    EXPECT_EQ(colorsIn(barLeft(0) + 3, 416, barRight(0) - 3, 417), (std::set<int>{BLACK, BLUE}));
    EXPECT_EQ(getpixel(barLeft(1) + 15, 71), WHITE);
}

TEST_F(ChartTest, ScalingStartsAtACountOfThirty)
{
    struct Case {
        int largest, top;  // the tallest bar's count and top edge
    } cases[] = {{29, 419 - 29 * 12}, {30, 71}, {31, 71}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.largest);
        const int counts[9] = {c.largest, 0, 0, 0, 0, 0, 0, 0, 0};
        histogram(9, counts);
        EXPECT_EQ(getpixel(barLeft(0) + 15, c.top), WHITE) << "top edge";
        EXPECT_EQ(getpixel(barLeft(0) + 15, c.top - 2), BLACK) << "above the top edge";
        closegraph(ALL_WINDOWS);
    }
}

TEST_F(ChartTest, FlatBarsAndAnEmptyChart)
{
    const int zeros[9] = {};
    histogram(9, zeros);
    for (int bar = 0; bar < 9; ++bar) {
        // A flat bar is its outline and top; its label " 0" stands at y 388.
        EXPECT_EQ(getpixel(barLeft(bar) + 15, baseLine), WHITE);
        EXPECT_EQ(getpixel(barLeft(bar) + 25, baseLine - 5), WHITE);
        EXPECT_GT(countOf(bar + 1, barLeft(bar) + chart.countLabelDx, baseLine + chart.countLabelDy,
                          barLeft(bar) + 40, 410), 10);
    }
    closegraph(ALL_WINDOWS);

    histogram(0, zeros);
    EXPECT_EQ(colorsIn(100, 100, 639, 419), (std::set<int>{BLACK, WHITE, YELLOW}));
    EXPECT_EQ(getpixel(60, 240), WHITE);
    EXPECT_EQ(countOf(WHITE, 110, 424, 520, 449), 0) << "no bar numbers";
}

// Golden pictures: whole charts drawn off screen and compared pixel for
// pixel, by colour number, with committed pictures. They pin the labels'
// digits, padding and places, the fill pattern and where it is anchored, the
// outlines and the 3-D recession. After a deliberate change of the chart,
// remake them with
//   HISTOGRAM_REMAKE_GOLDEN=1 build/tests/chart_test --gtest_filter='ChartGolden*'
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
}

}  // namespace

namespace {

// Charts of other ranges: more bars sharing the room between the axes,
// bins, negative labels, counts too wide for the usual places. Remade as
// the ones above.
struct GoldenRangeChart {
    const char *name, *range, *width;
    std::vector<int> counts;
};

const GoldenRangeChart goldenRangeCharts[] = {
    {"marks-0-10", "0:10", nullptr, {3, 0, 1, 2, 5, 8, 6, 4, 2, 1, 2}},
    {"one-bar-per-value", "1:25", nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3,
                                            2, 1}},
    {"binned", "0:100", nullptr, {153, 141, 147, 156, 147, 157, 152, 141, 153, 129, 126, 149, 159, 127, 164, 159, 130,
                                  161, 156, 159, 34}},
    {"negative-labels", "-4:4", nullptr, {2, 0, 5, 7, 9, 7, 5, 0, 1}},
    {"wide-counts", nullptr, nullptr, {968, 1007, 1021, 1036, 991, 977, 0, 0, 0}},
    {"widest-bins", "-2147483648:2147483647", nullptr, {2147483647, 0, 1000000, 7, 2147483647}},
    // Counts as wide as three bars: their labels stand above one another.
    {"stacked-labels", "1:25", nullptr, {1234567, 1234567, 1234567, 1234567, 1234567, 1234567, 1234567, 1234567,
                                         1234567, 1234567, 7654321, 7654321, 7654321, 7654321, 7654321, 1, 1, 1, 1, 1,
                                         1, 1, 1, 1, 1}},
};

ValueRange fittedRange(const char *text, const char *width)
{
    ValueRange range;
    EXPECT_EQ(text ? parseRange(text, range) : "", "");
    EXPECT_EQ(width ? parseBinWidth(width, range) : "", "");
    EXPECT_EQ(fitBins(range, chartRoom), "");
    return range;
}

TEST(ChartGolden, ChartsOfOtherRangesEqualTheirCommittedPictures)
{
    unsetenv("DISPLAY");
    for (const GoldenRangeChart &golden : goldenRangeCharts) {
        SCOPED_TRACE(golden.name);
        ValueRange range = fittedRange(golden.range, golden.width);
        ASSERT_EQ(std::size_t(range.bins()), golden.counts.size());
        histogram(range.bins(), golden.counts.data(), "Histogram", range);
        if (std::getenv("HISTOGRAM_REMAKE_GOLDEN")) {
            remakeGolden(golden.name, "Histogram");
            continue;
        }
        EXPECT_TRUE(matchesGolden(currentWindowPicture(640, 480), golden.name));
        closegraph(ALL_WINDOWS);
    }
}

TEST(ChartLabels, EveryLabelStaysInsideTheFrameWhateverTheCounts)
{
    unsetenv("DISPLAY");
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
        {"-2147483648:2147483647", std::vector<int>(5, 2147483647)},
        {"1:3", {2147483647, 0, 2147483646}},
    };
    for (const auto &chart : charts) {
        SCOPED_TRACE(chart.range + std::string(" ") + std::to_string(chart.counts[1]));
        ValueRange range = fittedRange(chart.range, nullptr);
        histogram(range.bins(), chart.counts.data(), "Histogram", range);
        const PalettePicture picture = currentWindowPicture(640, 480);
        for (int y : {0, 10, 20, 29, 451, 460, 479})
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
