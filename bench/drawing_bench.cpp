// The inner costs: each drawing call at the chart's sizes, text, the whole
// chart off screen, the chart made into what its window sends the display,
// and the time from a drawing call to its pixel being on screen (with
// BENCH_DISPLAY naming an X display).
#include "display/screen_update.h"
#include "graphics.h"
#include "histogram.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// An off-screen window for the benchmarks that only draw.
class OffScreen {
public:
    OffScreen()
    {
        unsetenv("DISPLAY");
        initwindow(640, 480, "bench", 0, 0, false, false);
        ownpicture(CURRENT_WINDOW);  // nothing is saved when it closes
    }
    ~OffScreen() { closegraph(ALL_WINDOWS); }
};

// A line of thickness 2 from (x1, y1) to (x2, y2): the vertical axis and
// the longest diagonal the chart could have.
void BM_Line(benchmark::State &state)
{
    OffScreen window;
    setlinestyle(SOLID_LINE, 0, 2);
    int x1 = int(state.range(0)), y1 = int(state.range(1)), x2 = int(state.range(2)), y2 = int(state.range(3));
    for (auto _ : state)
        line(x1, y1, x2, y2);
}
BENCHMARK(BM_Line)->Args({60, 420, 60, 60})->Args({50, 70, 560, 420});

void BM_FrameRectangle(benchmark::State &state)
{
    OffScreen window;
    for (auto _ : state)
        rectangle(0, 30, 639, 450);
}
BENCHMARK(BM_FrameRectangle);

void BM_Bar3d(benchmark::State &state)
{
    OffScreen window;
    setlinestyle(SOLID_LINE, 0, 2);
    setfillstyle(INTERLEAVE_FILL, BLUE);
    int top = 419 - 12 * int(state.range(0));
    for (auto _ : state)
        bar3d(110, top, 140, 419, 10, 2);
}
BENCHMARK(BM_Bar3d)->Arg(4)->Arg(32);

void BM_Title(benchmark::State &state)
{
    OffScreen window;
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    outtextxy(275, 0, "Histogram");  // the font is loaded once per process
    for (auto _ : state)
        outtextxy(275, 0, "Histogram");
}
BENCHMARK(BM_Title);

void BM_WholeChartOffScreen(benchmark::State &state)
{
    unsetenv("DISPLAY");
    const int counts[9] = {1, 2, 3, 0, 0, 0, 0, 0, 4};
    char directory[] = "/tmp/histogram-bench-XXXXXX";
    if (!mkdtemp(directory) || chdir(directory) != 0)
        state.SkipWithError("no scratch directory");
    for (auto _ : state) {
        histogram(9, counts);
        state.PauseTiming();
        closegraph(ALL_WINDOWS);  // saves the picture, which is not the chart's cost
        std::system("rm -f Histogram*.png");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WholeChartOffScreen)->Unit(benchmark::kMillisecond);

// Turning a whole chart of 150 values in nine bars into the pieces its
// window's thread sends the display, from the areas its drawing calls
// changed (taken from a run), the smaller first as the thread takes them
// when the whole chart waits for the window to be shown.
void BM_ChartToScreenPieces(benchmark::State &state)
{
    unsetenv("DISPLAY");
    const int counts[9] = {17, 17, 17, 17, 17, 17, 16, 16, 16};
    histogram(9, counts);
    Framebuffer chart(640, 480);
    for (int y = 0; y < chart.height; ++y)
        for (int x = 0; x < chart.width; ++x)
            chart.at(x, y) = std::uint8_t(getpixel(x, y));
    ownpicture(CURRENT_WINDOW);
    closegraph(ALL_WINDOWS);
    std::vector<Rect> changes = {
        {50, 59, 61, 71}, {60, 59, 71, 71}, {550, 409, 561, 421}, {550, 419, 561, 431}, {56, 38, 69, 53},
        {567, 409, 609, 423}, {59, 60, 61, 421}, {60, 419, 561, 421}, {277, 4, 368, 22}, {0, 30, 640, 451},
        {122, 428, 130, 442}, {166, 428, 175, 442}, {211, 428, 220, 442}, {301, 428, 310, 442}, {256, 428, 266, 442},
        {122, 188, 142, 202}, {167, 188, 187, 202}, {212, 188, 232, 202}, {257, 188, 277, 202}, {302, 188, 322, 202},
        {109, 209, 151, 420}, {154, 209, 196, 420}, {199, 209, 241, 420}, {244, 209, 286, 420}, {289, 209, 331, 420},
        {391, 428, 400, 442}, {346, 428, 356, 442}, {436, 428, 446, 442}, {481, 428, 491, 442}, {347, 188, 367, 202},
        {392, 200, 413, 214}, {437, 200, 458, 214}, {482, 200, 503, 214}, {379, 221, 421, 420}, {424, 221, 466, 420},
        {469, 221, 511, 420}, {334, 209, 376, 420}
    };
    std::stable_sort(changes.begin(), changes.end(), [](const Rect &a, const Rect &b) { return a.area() < b.area(); });
    for (auto _ : state) {
        state.PauseTiming();
        ScreenUpdate update(chart.width, chart.height);  // a new window's, black
        state.ResumeTiming();
        std::vector<Rect> runs;
        for (const Rect &change : changes) {
            update.drawn(change);
            std::vector<Rect> more = update.take(chart);
            runs.insert(runs.end(), more.begin(), more.end());
        }
        benchmark::DoNotOptimize(update.piecesOf(runs));
    }
}
BENCHMARK(BM_ChartToScreenPieces)->Unit(benchmark::kMicrosecond);

// From a drawing call to its pixel on screen, read back through a second
// connection to the server.
void BM_DrawingCallToScreen(benchmark::State &state)
{
    const char *display = std::getenv("BENCH_DISPLAY");
    if (!display) {
        state.SkipWithError("BENCH_DISPLAY is not set");
        return;
    }
    setenv("DISPLAY", display, 1);  // read by the window's thread as it starts
    initwindow(640, 480, "latency", 0, 0, false, false);
    Display *reader = XOpenDisplay(display);
    Window root = DefaultRootWindow(reader);
    usleep(200000);  // the window is mapped and shown

    unsigned long previous = 0;
    int color = 1;
    for (auto _ : state) {
        color = color % 15 + 1;
        setcolor(color);
        line(100, 100, 100, 100);
        for (auto start = std::chrono::steady_clock::now();;) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) {
                state.SkipWithError("the drawing never reached the screen");
                break;
            }
            XImage *image = XGetImage(reader, root, 100, 100, 1, 1, AllPlanes, ZPixmap);
            unsigned long pixel = image ? XGetPixel(image, 0, 0) : previous;
            if (image)
                XDestroyImage(image);
            if (pixel != previous) {
                previous = pixel;
                break;
            }
        }
    }
    XCloseDisplay(reader);
    closegraph(ALL_WINDOWS);
    unsetenv("DISPLAY");
}
BENCHMARK(BM_DrawingCallToScreen)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
