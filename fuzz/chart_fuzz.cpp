// Charts of arbitrary ranges, bin widths and counts, drawn off screen in
// either style: the bins must fit or be refused, nothing may crash,
// overflow, or reach past the frame into the title's band or below the
// frame, and every label keeps to its place, apart from its neighbours.
// Now and then the counts are those of two or three data sets side by
// side, shares in per cent, or read against an axis of a top given.
#include "histogram.h"

#include "chart_invariant.h"
#include "graphics.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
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
    // The range's ends and the width as decimals of up to three places.
    const int places = in.ConsumeIntegralInRange<int>(0, 3);
    std::string text = decimalText(in.ConsumeIntegral<std::int32_t>(), places) + ":" +
                       decimalText(in.ConsumeIntegral<std::int32_t>(), places);
    if (!parseRange(text.c_str(), range).empty())
        return 0;
    if (in.ConsumeBool() &&
        !parseBinWidth(decimalText(in.ConsumeIntegralInRange<long long>(1, 1LL << 33), places).c_str(), range).empty())
        return 0;
    // Now and then a value with a fractional part was counted.
    range.fractional = in.ConsumeBool();
    if (!fitBins(range, chartRoom).empty())
        return 0;
    if (range.bins() < 1 || range.bins() > chartRoom.mostBars)
        std::abort();
    std::vector<int> counts;
    for (int bin = 0; bin < range.bins(); ++bin)
        counts.push_back(in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 40) : in.ConsumeIntegral<int>());
    ChartOptions options;
    options.classic = in.ConsumeBool();
    options.style = in.ConsumeBool() ? ChartStyle::report : ChartStyle::screen;
    options.logCounts = in.ConsumeBool();
    options.countTop = in.ConsumeBool() ? in.ConsumeIntegralInRange<long long>(1, 1LL << 31) : 0;
    options.percent = in.ConsumeBool();
    const int sets = in.ConsumeIntegralInRange<int>(1, 3);
    std::vector<int> all = counts;
    for (int set = 1; set < sets; ++set)
        for (int bin = 0; bin < range.bins(); ++bin)
            all.push_back(in.ConsumeIntegralInRange<int>(0, 1 << 20));
    for (int set = 0; set < sets && sets > 1; ++set)
        options.setNames.push_back(in.ConsumeRandomLengthString(40));
    histogram(range.bins(), all.data(), "fuzz", range, options);
    bool countsFromData = true;
    for (int count : counts)
        countsFromData = countsFromData && count >= 0;
    // Counts a tally can give keep every label in its place, on the chart's
    // own scale (over a top given, a bar cut there has its count over it).
    if (countsFromData && sets == 1 && options.countTop == 0) {
        std::vector<std::string> labels;
        for (int bin = 0; bin < range.bins(); ++bin)
            labels.push_back(range.binLabel(bin));
        const TextMeasure measure = [](const std::string &text, int charSize) {
            return measuretext(SANS_SERIF_FONT, charSize, text.c_str());
        };
        const BinEdges edges = binEdgesOf(range);
        CountAxis axis;
        axis.logarithmic = options.logCounts;
        axis.top = options.countTop;
        axis.percent = options.percent;
        const ChartLayout layout = layoutChart(counts, labels, options.style, measure, &edges, axis);
        std::string broken = brokenPromise(layout);
        // The classic chart's own places stand for up to nine bars.
        if (broken.empty() && !(options.classic && options.style == ChartStyle::screen && range.bins() <= 9))
            broken = valueLabelsRunTogether(layout, options.style == ChartStyle::report ? BLACK : WHITE);
        if (!broken.empty()) {
            std::fprintf(stderr, "%s, range %s with %d bars\n", broken.c_str(), text.c_str(), range.bins());
            std::abort();
        }
    }
    // Counts a tally can give keep every label inside the frame.
    const bool report = options.style == ChartStyle::report;
    for (int x = 0; x < 640 && countsFromData; ++x) {
        if (getpixel(x, 30) != (report ? BLACK : YELLOW) || getpixel(x, 470) != (report ? WHITE : BLACK))
            std::abort();
    }
    ownpicture();
    closegraph(ALL_WINDOWS);
    return 0;
}
