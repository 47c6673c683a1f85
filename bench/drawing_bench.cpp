// The inner costs: each drawing call at the chart's sizes, text, the whole
// chart off screen, and the time from a drawing call to its pixel being on
// screen (with BENCH_DISPLAY naming an X display).
#include "graphics.h"
#include "histogram.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
