// The chart drawn off screen and read back pixel by pixel.
#include "histogram.h"

#include "golden.h"
#include "graphics.h"
#include "pixels.h"
#include "program_text.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <unistd.h>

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

TEST_F(ChartTest, CountsBeyondTheFrameAreClippedWithoutHarm)
{
    const int counts[9] = {32, 150, 33, 0, 0, 0, 0, 0, 9};
    histogram(9, counts);

    // A count of 32 tops the bar at y 35, just inside the frame, label at y 4.
    EXPECT_EQ(getpixel(barLeft(0) + 15, 35), WHITE);
    EXPECT_EQ(colorsIn(barLeft(0) + 3, 38, barRight(0) - 3, 416), (std::set<int>{BLACK, BLUE}));
    EXPECT_GT(countOf(BLUE, barLeft(0) + 10, 4, barLeft(0) + 40, 25), 10);

    // A count of 150 tops the bar at y -1381: its face fills the column up to
    // the window's top edge, and nothing else on the picture changed.
    EXPECT_EQ(colorsIn(barLeft(1) + 3, 0, barRight(1) - 3, 416), (std::set<int>{BLACK, GREEN}));
    EXPECT_EQ(getpixel(0, 30), YELLOW);
    EXPECT_EQ(getpixel(639, 30), YELLOW);
    // A count of 33 tops the bar at y 23, across the frame's top edge.
    EXPECT_EQ(getpixel(barLeft(2) + 15, barTop(33)), WHITE);
    EXPECT_EQ(colorsIn(barLeft(2) + 3, barTop(33) + 3, barRight(2) - 3, 416), (std::set<int>{BLACK, CYAN}));
    // The bars beside them are drawn as usual.
    EXPECT_EQ(getpixel(barLeft(8) + 15, barTop(9)), WHITE);
    EXPECT_EQ(colorsIn(barLeft(8) + 3, barTop(9) + 3, barRight(8) - 3, 416), (std::set<int>{BLACK, LIGHTBLUE}));
    EXPECT_GT(countOf(LIGHTBLUE, barLeft(8) + 10, barTop(9) - 31, barLeft(8) + 40, barTop(9) - 9), 10);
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
};

const GoldenChart goldenCharts[] = {
    {"example", {1, 2, 3, 0, 0, 0, 0, 0, 4}},
    {"mixed-counts", {0, 7, 12, 29, 0, 1, 17, 9, 23}},  // one and two digits, zeros, the tallest unscaled bar
};

// Saves the current window's picture as the golden picture of that name.
void remakeGolden(const std::string &name)
{
    ScratchFolder folder;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    closegraph(ALL_WINDOWS);  // an off-screen window keeps its picture as Histogram.png
    ASSERT_EQ(chdir(here), 0);
    std::filesystem::copy_file(folder / "Histogram.png", goldenPath(name),
                               std::filesystem::copy_options::overwrite_existing);
}

TEST(ChartGolden, ChartsEqualTheirCommittedPicturesPixelForPixel)
{
    unsetenv("DISPLAY");
    for (const GoldenChart &golden : goldenCharts) {
        SCOPED_TRACE(golden.name);
        histogram(9, golden.counts);
        if (std::getenv("HISTOGRAM_REMAKE_GOLDEN")) {
            remakeGolden(golden.name);
            continue;
        }
        PalettePicture expected;
        ASSERT_TRUE(readGolden(golden.name, expected)) << goldenPath(golden.name);
        ASSERT_EQ(expected.width, 640);
        ASSERT_EQ(expected.height, 480);
        int differences = 0;
        std::string first;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                int want = expected.indices[std::size_t(y) * 640 + std::size_t(x)], got = getpixel(x, y);
                if (want != got && differences++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got) +
                            ", not " + std::to_string(want);
            }
        EXPECT_EQ(differences, 0) << "first: " << first;
        closegraph(ALL_WINDOWS);
    }
}

}  // namespace
