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
    const ValueRange asked = range;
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
    bool countsFromData = true;
    for (int count : counts)
        countsFromData = countsFromData && count >= 0;
    // Drawn in the usual window, and now and then in one of another size
    // with the bins fitted to it.
    auto drawnAsPromised = [&](const ValueRange &fitted, const ChartOptions &drawn) {
        const ChartGeometry g = ChartGeometry::ofSize(drawn.width, drawn.height);
        histogram(fitted.bins(), all.data(), "fuzz", fitted, drawn);
        // Counts a tally can give keep every label in its place, on the
        // chart's own scale (over a top given, a bar cut there has its
        // count over it).
        if (countsFromData && sets == 1 && drawn.countTop == 0) {
            std::vector<std::string> labels;
            for (int bin = 0; bin < fitted.bins(); ++bin)
                labels.push_back(fitted.binLabel(bin));
            const TextMeasure measure = [](const std::string &label, int charSize) {
                return measuretext(SANS_SERIF_FONT, charSize, label.c_str());
            };
            const BinEdges edges = binEdgesOf(fitted);
            CountAxis axis;
            axis.logarithmic = drawn.logCounts;
            axis.percent = drawn.percent;
            const ChartLayout layout = layoutChart(std::vector<int>(all.begin(), all.begin() + fitted.bins()), labels,
                                                   drawn.style, measure, &edges, axis, 1, g);
            std::string broken = brokenPromise(layout, g);
            // The classic chart's own places stand for up to nine bars.
            const bool usual = drawn.width == 640 && drawn.height == 480;
            if (broken.empty() && !(drawn.classic && drawn.style == ChartStyle::screen && fitted.bins() <= 9 && usual))
                broken = valueLabelsRunTogether(layout, drawn.style == ChartStyle::report ? BLACK : WHITE, g);
            if (!broken.empty()) {
                std::fprintf(stderr, "%s, range %s with %d bars in %dx%d\n", broken.c_str(), text.c_str(),
                             fitted.bins(), drawn.width, drawn.height);
                std::abort();
            }
        }
        // Counts a tally can give keep every label inside the frame: the
        // frame's top line whole, the rows under the frame and at the
        // window's bottom, around the notes, bare.
        const bool report = drawn.style == ChartStyle::report;
        for (int x = 0; x < g.windowWidth && countsFromData; ++x) {
            const int background = report ? WHITE : BLACK;
            if (getpixel(x, g.frameTop) != (report ? BLACK : YELLOW) || getpixel(x, g.frameBottom + 1) != background ||
                getpixel(x, g.windowHeight - 2) != background) {
                std::fprintf(stderr, "drawn outside the frame in %dx%d at x %d\n", drawn.width, drawn.height, x);
                std::abort();
            }
        }
        ownpicture();
        closegraph(ALL_WINDOWS);
    };
    drawnAsPromised(range, options);
    if (in.ConsumeBool()) {
        ChartOptions sized = options;
        sized.width = in.ConsumeIntegralInRange<int>(smallestChartWidth, 1600);
        sized.height = in.ConsumeIntegralInRange<int>(smallestChartHeight, 1200);
        ValueRange fitted = asked;
        if (fitBins(fitted, chartRoomFor(ChartGeometry::ofSize(sized.width, sized.height))).empty() &&
            fitted.bins() == range.bins())
            drawnAsPromised(fitted, sized);
    }
    return 0;
}
