// What every chart's layout keeps, whatever its counts: each count label
// within its own bar's column and above the bar, no two labels over each
// other or the value axis's arrowhead, every label inside the frame.
#ifndef TESTS_CHART_INVARIANT_H
#define TESTS_CHART_INVARIANT_H

#include "chart_layout.h"

#include <string>

// "", or the first place where the layout breaks its promise.
inline std::string brokenPromise(const ChartLayout &layout)
{
    using namespace chartGeometry;
    auto overlap = [](const TextPlace &a, const TextPlace &b) {
        return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
    };
    auto where = [](const char *what, std::size_t bar) { return std::string(what) + " " + std::to_string(bar); };
    for (std::size_t bar = 0; bar < layout.counts.size(); ++bar) {
        const TextPlace &label = layout.counts[bar];
        const BarPlace &place = layout.bars[bar];
        if (label.left < place.cellLeft || label.right > place.cellRight)
            return where("count label outside its bar's column: bar", bar);
        if (label.bottom >= place.top - layout.depth / 2)
            return where("count label not above its bar: bar", bar);
        if (label.top <= frameTop || label.left <= 0 || label.right >= windowWidth - 1)
            return where("count label outside the frame: bar", bar);
        for (std::size_t other = 0; other < layout.counts.size(); ++other)
            if (other != bar && overlap(label, layout.counts[other]))
                return where("count labels over each other: bar", bar);
        for (const TextPlace &value : layout.values)
            if (overlap(label, value))
                return where("a count label over a value label: bar", bar);
    }
    for (std::size_t bar = 0; bar < layout.values.size(); ++bar) {
        const TextPlace &label = layout.values[bar];
        if (label.bottom >= frameBottom || label.left <= 0 || label.right >= windowWidth - 1 || label.top <= axisY)
            return where("value label outside its room: bar", bar);
        if (label.right >= arrowheadLeft && label.left <= axisEnd + 1 && label.top <= arrowheadBottom)
            return where("value label over the value axis's arrowhead: bar", bar);
        for (std::size_t other = bar + 1; other < layout.values.size(); ++other)
            if (overlap(label, layout.values[other]))
                return where("value labels over each other: bar", bar);
    }
    return "";
}

#endif
