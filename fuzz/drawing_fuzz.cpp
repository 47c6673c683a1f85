// Arbitrary sequences of drawing calls with arbitrary arguments on one
// off-screen window, kept for the whole run: nothing may crash or write outside the picture, and a
// solid line always covers its end points.
#include "graphics.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int anyCoordinate(FuzzedDataProvider &in)
{
    // Mostly near the picture, sometimes anywhere at all.
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-50, 700) : in.ConsumeIntegral<int>();
}

// A negative expected takes any colour from 0 to 15; otherwise the pixel must match exactly. The
// abort is what the fuzzer records as a failure.
void checkPixel(int x, int y, int expected)
{
    int color = getpixel(x, y);
    if (color < 0 || color > 15 || (expected >= 0 && color != expected))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Must come before initwindow, which draws off screen only when it finds no display.
    unsetenv("DISPLAY");
    initwindow(640, 480, "fuzz", 0, 0, false, false);
    return 0;
}

// Colour, line style, fill, font and picture carry over from one input to the next, so a failure
// may depend on inputs run earlier.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // Choosing the case takes at least one byte, so the loop ends. When the bytes run out inside a
    // case, the provider gives the lowest value of each range, and anyCoordinate then gives
    // INT_MIN.
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: setcolor(in.ConsumeIntegral<int>()); break;
        case 1: setlinestyle(in.ConsumeIntegral<int>(), in.ConsumeIntegral<unsigned>(), in.ConsumeIntegral<int>()); break;
        case 2: setfillstyle(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>()); break;
        case 3: settextstyle(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>()); break;
        case 4: {
            int x1 = anyCoordinate(in), y1 = anyCoordinate(in), x2 = anyCoordinate(in), y2 = anyCoordinate(in);
            line(x1, y1, x2, y2);
            break;
        }
        case 5: {
            int left = anyCoordinate(in), top = anyCoordinate(in), right = anyCoordinate(in), bottom = anyCoordinate(in);
            rectangle(left, top, right, bottom);
            break;
        }
        case 6: {
            int left = anyCoordinate(in), top = anyCoordinate(in), right = anyCoordinate(in), bottom = anyCoordinate(in);
            bar3d(left, top, right, bottom, anyCoordinate(in), in.ConsumeIntegral<int>());
            break;
        }
        case 7: {
            int x = anyCoordinate(in), y = anyCoordinate(in);
            std::string text = in.ConsumeRandomLengthString(64);
            // The random text may hold a zero byte, and c_str() makes the drawn text end there.
            outtextxy(x, y, text.c_str());
            break;
        }
        case 8: {
            // A solid line whose end points lie in the picture covers them.
            int x1 = in.ConsumeIntegralInRange(0, 639), y1 = in.ConsumeIntegralInRange(0, 479);
            int x2 = in.ConsumeIntegralInRange(0, 639), y2 = in.ConsumeIntegralInRange(0, 479);
            int color = in.ConsumeIntegralInRange(0, 15);
            // Colour and style are set anew here because earlier cases may have left a dashed or
            // user pattern, with which an end point could stay unpainted.
            setcolor(color);
            setlinestyle(SOLID_LINE, 0, in.ConsumeIntegralInRange(1, 9));
            line(x1, y1, x2, y2);
            checkPixel(x1, y1, color);
            checkPixel(x2, y2, color);
            break;
        }
        case 9: {
            int x = anyCoordinate(in), y = anyCoordinate(in);
            // Outside the picture getpixel must give BLACK: (640, 10) expects 0, while (639, 10)
            // passes -1, as earlier drawing may have left any colour there.
            checkPixel(x, y, x < 0 || y < 0 || x > 639 || y > 479 ? BLACK : -1);
            break;
        }
        }
    }
    return 0;
}
