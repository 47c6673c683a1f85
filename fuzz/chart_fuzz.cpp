// Charts of arbitrary ranges, bin widths and counts, drawn off screen: the
// bins must fit or be refused, and nothing may crash, overflow, or reach
// past the frame into the title's band or below the frame.
#include "histogram.h"

#include "graphics.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    unsetenv("DISPLAY");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    ValueRange range;
    std::string text = std::to_string(in.ConsumeIntegral<std::int32_t>()) + ":" +
                       std::to_string(in.ConsumeIntegral<std::int32_t>());
    if (!parseRange(text.c_str(), range).empty())
        return 0;
    if (in.ConsumeBool() && !parseBinWidth(std::to_string(in.ConsumeIntegralInRange<long long>(1, 1LL << 33)).c_str(),
                                           range).empty())
        return 0;
    if (!fitBins(range, chartRoom).empty())
        return 0;
    if (range.bins() < 1 || range.bins() > chartRoom.mostBars)
        std::abort();
    std::vector<int> counts;
    for (int bin = 0; bin < range.bins(); ++bin)
        counts.push_back(in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 40) : in.ConsumeIntegral<int>());
    histogram(range.bins(), counts.data(), "fuzz", range);
    bool countsFromData = true;
    for (int count : counts)
        countsFromData = countsFromData && count >= 0;
    // Counts a tally can give keep every label inside the frame.
    for (int x = 0; x < 640 && countsFromData; ++x) {
        if (getpixel(x, 30) != YELLOW || getpixel(x, 470) != BLACK)
            std::abort();
    }
    ownpicture();
    closegraph(ALL_WINDOWS);
    return 0;
}
