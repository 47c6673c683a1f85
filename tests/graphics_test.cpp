// The drawing calls on an off-screen window, read back with getpixel.
#include "graphics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "golden.h"
#include "pixels.h"
#include "png_read.h"

namespace {

// Asks only whether the name exists, not what it holds. A bare name is looked up in the current
// folder, which is where closed windows save their pictures.
bool fileExists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// GoogleTest redirects the error descriptor itself, so text is caught however the library writes
// it. Only one capture can be active at a time: an action must not call this function again.
std::string captureStderr(const std::function<void()> &action)
{
    ::testing::internal::CaptureStderr();
    action();
    return ::testing::internal::GetCapturedStderr();
}

// Both corners are counted, hence 639 and 479. The totals of 640 * 480 in the tests hold for a
// window of that size only.
int countEverywhere(int color) { return countOf(color, 0, 0, 639, 479); }

// Gives each test a fresh window of its own. Closing an off-screen window saves its picture under
// the window's title, so these tests leave files in the current folder. All windows are closed at
// the end because some tests open further ones.
class GraphicsTest : public ::testing::Test {
protected:
    // Must come before the first window is opened, since the missing display is what makes the
    // windows off-screen ones.
    static void SetUpTestSuite() { unsetenv("DISPLAY"); }
    void SetUp() override { initwindow(640, 480, "test", 0, 0, false, false); }
    void TearDown() override { closegraph(ALL_WINDOWS); }
};

TEST_F(GraphicsTest, ANewWindowIsBlackAndDrawsInWhite)
{
    EXPECT_EQ(countEverywhere(BLACK), 640 * 480);
    line(10, 10, 20, 10);
    // Both end points are drawn: x from 10 to 20 is 11 pixels.
    EXPECT_EQ(countEverywhere(WHITE), 11);
    // One step beyond the left and the right edge, where reading gives black instead of failing.
    EXPECT_EQ(getpixel(-1, 10), BLACK);
    EXPECT_EQ(getpixel(640, 10), BLACK);
}

TEST_F(GraphicsTest, APageDrawnWhileHiddenIsShownWhole)
{
    // Drawn on page 1 while page 0 is shown: the window's picture is page
    // 0's until page 1 is shown; then page 0 is the hidden one, as it was.
    setactivepage(1);
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 9, 9);
    // getpixel reads the active page, while writepicture gives the page that is shown. Using both
    // lets the test look at either page without switching.
    EXPECT_EQ(countOf(RED, 0, 0, 639, 479), 100) << "drawn on the active page";
    const std::string shown = "pages.png";  // in the scratch folder the suite runs in
    // Writes the shown page to a file and counts its red pixels. The file is closed before it is
    // read back, and opening it with "wb" empties it, so the second call does not see the first
    // picture.
    auto redShown = [&shown] {
        std::FILE *file = std::fopen(shown.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(writepicture(fileno(file)), 0);
        std::fclose(file);
        PalettePicture picture;
        EXPECT_TRUE(readPalettePng(shown, picture));
        return std::count(picture.indices.begin(), picture.indices.end(), RED);
    };
    EXPECT_EQ(redShown(), 0) << "the page shown is untouched";
    setactivepage(0);
    EXPECT_EQ(countOf(RED, 0, 0, 639, 479), 0);
    setvisualpage(1);
    EXPECT_EQ(redShown(), 100);
    EXPECT_EQ(countOf(RED, 0, 0, 639, 479), 0) << "page 0, now hidden, as it was";
    setactivepage(1);
    // Making page 1 active again shows that neither switch has cleared it.
    EXPECT_EQ(countOf(RED, 0, 0, 639, 479), 100);
}

TEST_F(GraphicsTest, AVectorPicturesLineCoversTheRastersPixelsExactly)
{
    // Horizontal and vertical, one and two pixels thick: an SVG's stroke
    // runs from the first pixel's outer edge to the last one's, centred
    // across the same rows or columns as the pixels drawn.
    const struct {
        int x1, y1, x2, y2, thickness;
    } lines[] = {{10, 20, 100, 20, 1}, {30, 40, 30, 90, 1}, {10, 60, 100, 60, 2}, {50, 100, 50, 150, 2}};
    for (const auto &drawn : lines) {
        SCOPED_TRACE(std::to_string(drawn.x1) + "," + std::to_string(drawn.y1) + " thickness " +
                     std::to_string(drawn.thickness));
        closegraph(ALL_WINDOWS);
        initwindow(200, 200, "vector line", 0, 0, false, false);
        ownpicture();
        setlinestyle(SOLID_LINE, 0, drawn.thickness);
        line(drawn.x1, drawn.y1, drawn.x2, drawn.y2);
        // Start values beyond every pixel, so that the first white one replaces all four. If
        // nothing is drawn they stay as they are and the comparisons below fail.
        int left = 200, right = -1, top = 200, bottom = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (getpixel(x, y) == WHITE) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        unsigned char *bytes = nullptr;
        unsigned long size = 0;
        ASSERT_EQ(getpicture(SVG_PICTURE, &bytes, &size), 0);
        const std::string svg(reinterpret_cast<char *>(bytes), size);
        // getpicture hands over a buffer that the caller frees; the string above has its own copy.
        std::free(bytes);
        const std::string::size_type path = svg.find(" d=\"M ");
        ASSERT_NE(path, std::string::npos) << svg;
        double ax, ay, bx, by;
        // All four numbers must be read, which holds the path to one straight stroke, a move
        // followed by a line.
        ASSERT_EQ(std::sscanf(svg.c_str() + path, " d=\"M %lf %lf L %lf %lf", &ax, &ay, &bx, &by), 4) << svg;
        const bool horizontal = drawn.y1 == drawn.y2;
        // Pixel n covers the stretch from n to n + 1. The line from x = 10 to 100 on row 20
        // therefore starts at 10, ends at 101, and has its middle at (20 + 20 + 1) / 2.0 = 20.5.
        // Dividing by 2.0 keeps the half.
        EXPECT_DOUBLE_EQ(horizontal ? ax : ay, horizontal ? left : top);
        EXPECT_DOUBLE_EQ(horizontal ? bx : by, horizontal ? right + 1 : bottom + 1);
        EXPECT_DOUBLE_EQ(horizontal ? ay : ax, horizontal ? (top + bottom + 1) / 2.0 : (left + right + 1) / 2.0);
    }
}

TEST_F(GraphicsTest, LinesOfAnyThicknessSpanTheirWidth)
{
    // A thickness of zero or less is drawn as one pixel.
    struct Case {
        int thickness, width;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {7, 7}, {0, 1}, {-5, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.thickness);
        closegraph(ALL_WINDOWS);
        initwindow(640, 480, "test", 0, 0, false, false);
        setlinestyle(SOLID_LINE, 0, c.thickness);
        line(100, 50, 100, 150);  // vertical
        line(200, 300, 400, 300); // horizontal
        // A cut across the middle of each line counts its thickness.
        EXPECT_EQ(countOf(WHITE, 90, 100, 110, 100), c.width);
        EXPECT_EQ(countOf(WHITE, 300, 290, 300, 310), c.width);
        // Rows 50 to 150 are 101 rows, each filled to the full width: a thickness of 7 must give
        // 707 pixels.
        EXPECT_EQ(countOf(WHITE, 90, 50, 110, 150), 101 * c.width);
    }
}

TEST_F(GraphicsTest, DiagonalLinesAreUnbrokenFromEndToEnd)
{
    // The first line is wider than high and has one pixel in each column; the second is higher
    // than wide and has one in each row. A gap would count 0 and a doubled step 2. The areas
    // counted keep the two lines apart.
    line(10, 20, 110, 70);  // shallow
    line(300, 10, 320, 200); // steep
    for (int x = 10; x <= 110; ++x)
        EXPECT_EQ(countOf(WHITE, x, 0, x, 100), 1) << x;
    for (int y = 10; y <= 200; ++y)
        EXPECT_EQ(countOf(WHITE, 290, y, 330, y), 1) << y;
    EXPECT_EQ(getpixel(10, 20), WHITE);
    EXPECT_EQ(getpixel(110, 70), WHITE);
    EXPECT_EQ(getpixel(320, 200), WHITE);
}

TEST_F(GraphicsTest, LinesKeepTheirPixelsOnTheFirstAndLastRowsAndColumns)
{
    // Every line is drawn in both directions and must cover the same number of pixels. Where it
    // leaves the picture only the inner part counts: x from 630 to 650 keeps 630 to 639, which is
    // 10, and the diagonal from -5 to 5 keeps 0 to 5, which is 6.
    struct Case {
        int x1, y1, x2, y2;
        int pixels;          // white pixels on the picture afterwards
        int edgeX, edgeY;    // one of them, on the picture's edge
    } cases[] = {
        {0, 10, 0, 20, 11, 0, 15},       {0, 20, 0, 10, 11, 0, 15},
        {639, 10, 639, 20, 11, 639, 15}, {639, 20, 639, 10, 11, 639, 15},
        {10, 0, 20, 0, 11, 15, 0},       {20, 0, 10, 0, 11, 15, 0},
        {10, 479, 20, 479, 11, 15, 479}, {20, 479, 10, 479, 11, 15, 479},
        {-10, 5, 10, 5, 11, 0, 5},       {10, 5, -10, 5, 11, 0, 5},
        {630, 5, 650, 5, 10, 639, 5},    {650, 5, 630, 5, 10, 639, 5},
        {5, -10, 5, 10, 11, 5, 0},       {5, 10, 5, -10, 11, 5, 0},
        {5, 470, 5, 490, 10, 5, 479},    {5, 490, 5, 470, 10, 5, 479},
        {-5, -5, 5, 5, 6, 0, 0},         {5, 5, -5, -5, 6, 0, 0},
        {634, 474, 644, 484, 6, 639, 479}, {644, 484, 634, 474, 6, 639, 479},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) + "," +
                     std::to_string(c.y2));
        closegraph(ALL_WINDOWS);
        initwindow(640, 480, "test", 0, 0, false, false);
        line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(countEverywhere(WHITE), c.pixels);
        EXPECT_EQ(getpixel(c.edgeX, c.edgeY), WHITE);
    }
}

TEST_F(GraphicsTest, HugeAndNegativeCoordinatesAreClipped)
{
    setlinestyle(SOLID_LINE, 0, 2);
    // The distance between these ends does not fit in an int, so lengths and steps have to be
    // worked out in a wider type.
    line(INT_MIN, 240, INT_MAX, 240);
    EXPECT_EQ(countEverywhere(WHITE), 2 * 640);
    line(-1000000000, -1000000000, 1000000000, 1000000000);  // the diagonal through the origin
    EXPECT_EQ(getpixel(100, 100), WHITE);
    EXPECT_EQ(getpixel(479, 479), WHITE);

    closegraph(ALL_WINDOWS);
    initwindow(640, 480, "test", 0, 0, false, false);
    setlinestyle(SOLID_LINE, 0, INT_MAX);
    line(0, 5, 639, 5);
    EXPECT_EQ(countEverywhere(WHITE), 640 * 480) << "a huge thickness covers what it can reach";

    // Each of the following in a fresh window, so that each must draw exactly
    // what it can reach and nothing else.
    struct Case {
        const char *what;
        std::function<void()> draw;
        // The rectangle expects 0 because all four of its sides lie outside the picture. The bars
        // expect only their fill, since their outlines are just as far out.
        int color, pixels;
    } cases[] = {
        {"a rectangle around everything", [] { rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX); }, WHITE, 0},
        {"a bar over everything", [] { setfillstyle(SOLID_FILL, RED); bar3d(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, 1); },
         RED, 640 * 480},
        {"a bar with its corners and depth reversed",
         [] { setfillstyle(SOLID_FILL, RED); bar3d(INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MIN, 1); }, RED, 640 * 480},
        {"text far away", [] { outtextxy(INT_MAX, INT_MAX, "far away"); outtextxy(INT_MIN, INT_MIN, "far away"); },
         WHITE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        closegraph(ALL_WINDOWS);
        initwindow(640, 480, "test", 0, 0, false, false);
        c.draw();
        EXPECT_EQ(countEverywhere(c.color), c.pixels);
        // Any pixel of a third colour, such as a white outline on a red bar, makes this sum fall
        // short.
        EXPECT_EQ(countEverywhere(c.color) + countEverywhere(BLACK), 640 * 480) << "another colour";
    }

    // Text partly off the picture shows the part that is on it.
    closegraph(ALL_WINDOWS);
    initwindow(640, 480, "test", 0, 0, false, false);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    outtextxy(-20, -10, "partly off");
    int shown = countEverywhere(WHITE);
    EXPECT_GT(shown, 20);
    // All the ink lies near the corner, so what was cut off on the left and above has not turned
    // up at another edge.
    EXPECT_EQ(countOf(WHITE, 0, 0, 120, 20), shown) << "drawn away from the corner";
}

TEST_F(GraphicsTest, RectangleIsAnOutlineOnly)
{
    setcolor(YELLOW);
    rectangle(100, 100, 200, 150);
    // The top and bottom are 101 pixels each. The sides add only rows 101 to 149, 49 each, as the
    // corners are counted already: 300 in all.
    EXPECT_EQ(countEverywhere(YELLOW), 2 * 101 + 2 * 49);
    EXPECT_EQ(getpixel(150, 125), BLACK);
}

TEST_F(GraphicsTest, DashedStylesLeaveGaps)
{
    setlinestyle(DOTTED_LINE, 0, 1);
    line(0, 10, 63, 10);
    int dotted = countOf(WHITE, 0, 10, 63, 10);
    // Wide bounds around half of the 64 pixels: the line must have both dots and gaps, without
    // fixing the exact pattern.
    EXPECT_GT(dotted, 16);
    EXPECT_LT(dotted, 48);
    // One bit is set in a pattern of 16 that repeats along the line, so 64 pixels show it 64 / 16
    // = 4 times.
    setlinestyle(USERBIT_LINE, 0x8000, 1);
    line(0, 20, 63, 20);
    EXPECT_EQ(countOf(WHITE, 0, 20, 63, 20), 4);
}

TEST_F(GraphicsTest, Bar3dFillsItsFaceAndOutlinesItsSides)
{
    struct Case {
        int pattern;
        // The set of colours found must equal this one: an interleaved fill has to show both the
        // fill colour and the background.
        std::set<int> faceColors;
    } cases[] = {{SOLID_FILL, {RED}}, {EMPTY_FILL, {BLACK}}, {INTERLEAVE_FILL, {BLACK, RED}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        closegraph(ALL_WINDOWS);
        initwindow(640, 480, "test", 0, 0, false, false);
        setcolor(WHITE);
        setfillstyle(c.pattern, RED);
        bar3d(100, 100, 140, 200, 10, 1);
        std::set<int> face;
        // Starts and stops one pixel inside the corners, so that the white outline does not get
        // into the set.
        for (int y = 101; y < 200; ++y)
            for (int x = 101; x < 140; ++x)
                face.insert(getpixel(x, y));
        EXPECT_EQ(face, c.faceColors);
        EXPECT_EQ(getpixel(120, 100), WHITE);
        // With a depth of 10 the back edges stand 10 pixels to the right and 5 up: the side's at x
        // = 140 + 10, the top's at y = 100 - 5.
        EXPECT_EQ(getpixel(150, 150), WHITE) << "side's back edge";
        EXPECT_EQ(getpixel(130, 95), WHITE) << "top's back edge";
        EXPECT_EQ(countOf(RED, 141, 0, 639, 479), 0) << "fill beyond the face";
    }

    closegraph(ALL_WINDOWS);
    initwindow(640, 480, "test", 0, 0, false, false);
    bar3d(100, 100, 140, 200, 10, 0);
    EXPECT_EQ(getpixel(150, 150), WHITE);
    EXPECT_EQ(getpixel(130, 95), BLACK) << "no top without the flag";

    // A bar without height still has its front line at y = 300 and its top, whose back edge lies
    // at 295.
    bar3d(300, 300, 330, 300, 10, 1);  // flat
    EXPECT_EQ(getpixel(315, 300), WHITE);
    EXPECT_EQ(getpixel(325, 295), WHITE);
}

TEST_F(GraphicsTest, TextIsDrawnInTheDrawingColourOnly)
{
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    setcolor(LIGHTRED);
    outtextxy(100, 100, "Hello 42");
    int ink = countOf(LIGHTRED, 100, 100, 300, 125);
    EXPECT_GT(ink, 100);
    EXPECT_EQ(ink + countOf(BLACK, 0, 0, 639, 479), 640 * 480) << "antialiasing or another colour";
    EXPECT_EQ(countOf(LIGHTRED, 0, 0, 99, 479), 0) << "text starts at x";
    EXPECT_EQ(countOf(LIGHTRED, 0, 0, 639, 99), 0) << "text starts at y";
    // Empty text and a null pointer must both be accepted. The third text has two bytes that never
    // occur in UTF-8 and ends in the middle of a character, yet its readable part must be drawn.
    // The blank after \xfe is needed: without it the b would be read as another hexadecimal digit.
    outtextxy(100, 200, "");
    outtextxy(100, 200, nullptr);
    outtextxy(100, 200, "\xff\xfe bad UTF-8 \xe2\x82");
    EXPECT_GT(countOf(LIGHTRED, 100, 200, 639, 230), 0);
}

TEST_F(GraphicsTest, UprightTextIsTheTextTurnedAQuarterLeftInItsBox)
{
    // The same text drawn along and upright: each ink pixel (x, y) of the
    // horizontal one stands at (left + y, top + length - 1 - x) of the upright one.
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    const int length = textwidth("1668633");
    ASSERT_GT(length, 20);
    setcolor(LIGHTGREEN);
    outtextxy(0, 0, "1668633");
    settextstyle(SANS_SERIF_FONT, VERT_DIR, 1);
    EXPECT_EQ(textwidth("1668633"), length) << "an upright text's length is its width";
    // A second colour lets one pass over the picture tell the two texts apart.
    setcolor(YELLOW);
    outtextxy(300, 200, "1668633");
    std::set<std::pair<int, int>> along, upright;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // The upright text has its box at (300, 200). A pixel at (0, 5) of the level text is
            // expected at (305, 200 + length - 1), at the bottom, since upright text starts there.
            if (getpixel(x, y) == LIGHTGREEN)
                along.insert({300 + y, 200 + length - 1 - x});
            if (getpixel(x, y) == YELLOW)
                upright.insert({x, y});
        }
    // Guards the comparison below, which two empty sets would pass.
    EXPECT_GT(upright.size(), 50u);
    EXPECT_EQ(upright, along);
}

TEST_F(GraphicsTest, BarFillsItsRectangleWithoutAnOutline)
{
    setcolor(YELLOW);
    setfillstyle(SOLID_FILL, LIGHTBLUE);
    bar(100, 100, 149, 119);
    EXPECT_EQ(countOf(LIGHTBLUE, 100, 100, 149, 119), 50 * 20);
    // The same count as inside the rectangle, so no pixel of the fill lies outside it.
    EXPECT_EQ(countEverywhere(LIGHTBLUE), 50 * 20);
    EXPECT_EQ(countEverywhere(YELLOW), 0) << "an outline was drawn";
}

TEST(GraphicsWindows, DrawingGoesToTheCurrentWindowOnly)
{
    unsetenv("DISPLAY");
    int first = initwindow(100, 100, "first", 0, 0, false, false);
    // The window opened last becomes the current one, so the line below goes to the second.
    int second = initwindow(100, 100, "second", 0, 0, false, false);
    EXPECT_NE(first, second);
    line(0, 0, 99, 0);
    EXPECT_EQ(getpixel(50, 0), WHITE);
    std::string notices = captureStderr([] { closegraph(CURRENT_WINDOW); });
    // Closing the current window does not make the first one current again; a caller has to choose
    // the next one itself.
    EXPECT_EQ(getpixel(50, 0), BLACK) << "no current window reads black";

    // With no current window a drawing call changes no window: the first
    // window's saved picture stays black.
    line(0, 0, 99, 99);
    setfillstyle(SOLID_FILL, RED);
    bar3d(0, 0, 99, 99, 0, 0);
    // Closing the first window by its number saves it as first.png, which shows its pixels
    // although it is no longer the current window. The notices collected so far explain a failure
    // to read that file.
    notices += captureStderr([first] { closegraph(first); });
    PalettePicture picture;
    ASSERT_TRUE(readPalettePng("first.png", picture)) << notices;
    EXPECT_EQ(picture.indices, std::vector<std::uint8_t>(100 * 100, BLACK));
    closegraph(ALL_WINDOWS);
}

}  // namespace

namespace {

TEST(PictureFiles, AnOffScreenWindowIsSavedPixelForPixelWhenItCloses)
{
    unsetenv("DISPLAY");
    // Two pixels go to a byte: an odd width leaves the last pixel alone in
    // its byte.
    for (int width : {200, 201}) {
        SCOPED_TRACE(width);
        initwindow(width, 100, "saved", 0, 0, false, false);
        // Puts all 16 colours in the picture side by side. The last bar ends at 15 * 12 + 10 =
        // 190, inside the narrower width of 200.
        for (int color = 0; color < 16; ++color) {
            setfillstyle(SOLID_FILL, color);
            bar3d(color * 12, 10, color * 12 + 10, 90, 0, 0);
        }
        setcolor(YELLOW);
        outtextxy(2, 2, "text");
        setcolor(LIGHTRED);
        // Paints the last column, so that at a width of 201 the pixel alone in its byte differs
        // from the background and would be missed if it were lost.
        line(width - 1, 0, width - 1, 99);
        // Must be read before the window is closed, as getpixel gives black without a current
        // window.
        PalettePicture expected = currentWindowPicture(width, 100);

        std::string notice = captureStderr([] { closegraph(CURRENT_WINDOW); });
        EXPECT_NE(notice.find("saved as "), std::string::npos) << notice;
        EXPECT_NE(notice.find("/saved.png"), std::string::npos) << notice;

        PalettePicture picture;
        ASSERT_TRUE(readPalettePng("saved.png", picture));
        EXPECT_TRUE(samePicture(picture, expected, "saved"));
        // The palette is the BGI palette, colour number for colour number.
        EXPECT_TRUE(hasBgiPalette(picture));
        // Without this the next width would be saved as saved-2.png, and the check above would
        // find the picture of the first.
        std::remove("saved.png");
    }
}

TEST(PictureFiles, ExistingFilesAreNeverOverwritten)
{
    unsetenv("DISPLAY");
    // Takes the number 2 in advance: the first window gets the plain name, the next ones pass over
    // 2 and become 3 and 4. The file holds plain text, so that any write to it would show below.
    std::ofstream("numbered-2.png") << "keep me";
    const char *expectedNames[] = {"numbered.png", "numbered-3.png", "numbered-4.png"};
    for (const char *name : expectedNames) {
        initwindow(10, 10, "numbered", 0, 0, false, false);
        std::string notice = captureStderr([] { closegraph(ALL_WINDOWS); });
        EXPECT_NE(notice.find(std::string("/") + name + "\n"), std::string::npos) << notice;
        EXPECT_TRUE(fileExists(name));
    }
    std::ifstream kept("numbered-2.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "keep me");

    // The slashes of the title become underscores, while its dots are kept.
    initwindow(10, 10, "../a/b", 0, 0, false, false);
    captureStderr([] { closegraph(ALL_WINDOWS); });
    EXPECT_TRUE(fileExists(".._a_b.png")) << "a title never leads out of the directory";
}

TEST(PictureFiles, AFailedWriteLeavesNoPartialFile)
{
    unsetenv("DISPLAY");
    // A file size limit fails the write part-way, as a full disk would; its
    // signal, at its default disposition, must not end the process.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    initwindow(640, 480, "partial", 0, 0, false, false);
    for (int y = 0; y < 480; y += 3) {
        setcolor(y % 16);
        line(0, y, 639, 479 - y);  // enough detail that the file outgrows the limit
    }
    rlimit small = saved;
    // Only the soft limit is lowered, so that it can be raised again below. It applies to all
    // files the process writes, the one that catches the error text included, so the notice itself
    // must stay within 200 bytes.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string notice = captureStderr([] { closegraph(ALL_WINDOWS); });
    // Put back before the checks, since what they and later tests write would meet the limit too.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_NE(notice.find("window \"partial\" was drawn off screen and could not be saved as "), std::string::npos)
        << notice;
    EXPECT_NE(notice.find("/partial.png: File too large\n"), std::string::npos) << notice;
    EXPECT_FALSE(fileExists("partial.png")) << "a partial picture was left behind";
}

TEST(PictureFiles, AnUnwritableDirectoryIsReportedAndNothingElseChanges)
{
    unsetenv("DISPLAY");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // A current folder that no longer exists takes no new file, even from root.
    char gone[] = "/tmp/histogram-gone-XXXXXX";
    // mkdtemp writes the name it chose over the six X, which is why this is an array and not a
    // pointer to a literal.
    ASSERT_NE(mkdtemp(gone), nullptr);
    ASSERT_EQ(chdir(gone), 0);
    ASSERT_EQ(rmdir(gone), 0);
    initwindow(10, 10, "nowhere", 0, 0, false, false);
    std::string notice = captureStderr([] { closegraph(ALL_WINDOWS); });
    // Back to the old folder before anything is checked, because later tests save and look for
    // files there.
    ASSERT_EQ(chdir(here), 0);
    // The notice gives the bare file name, as a removed folder has no path to put before it.
    EXPECT_NE(notice.find("window \"nowhere\" was drawn off screen and could not be saved as nowhere.png: "),
              std::string::npos)
        << notice;
    EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;
}

}  // namespace
