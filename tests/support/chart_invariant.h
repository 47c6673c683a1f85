// What every chart's layout keeps, whatever its counts: each count label
// within its own bar's column and above the bar, no two labels over each
// other or the value axis's arrowhead, every label inside the frame.
#ifndef TESTS_CHART_INVARIANT_H
#define TESTS_CHART_INVARIANT_H

#include "chart_layout.h"
#include "graphics.h"

#include <map>

#include <string>

// "", or the first place where the layout breaks its promise.
// In a chart of geometry g.
inline std::string brokenPromise(const ChartLayout &layout, const ChartGeometry &g = ChartGeometry())
{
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
        if (label.top <= g.frameTop || label.left <= 0 || label.right >= g.windowWidth - 1)
            return where("count label outside the frame: bar", bar);
        for (std::size_t other = 0; other < layout.counts.size(); ++other)
            if (other != bar && overlap(label, layout.counts[other]))
                return where("count labels over each other: bar", bar);
        // Side by side at the same height, two counts keep a gap between them.
        if (bar + 1 < layout.counts.size()) {
            const TextPlace &next = layout.counts[bar + 1];
            if (!label.upright && label.top <= next.bottom && next.top <= label.bottom && label.right + 2 >= next.left)
                return where("count labels touching: bar", bar);
        }
        for (const TextPlace &value : layout.values)
            if (overlap(label, value))
                return where("a count label over a value label: bar", bar);
    }
    // The count axis's numbers: clear of its arrowhead, all in one unit
    // (the letter after the digits, or none).
    std::string unit = "?";
    for (const Tick &tick : layout.ticks) {
        if (tick.value == 0)
            continue;
        if (tick.label.top <= g.axisTop + 11)
            return "a count axis number under its arrowhead: " + tick.label.text;
        const std::string suffix = tick.label.text.substr(tick.label.text.find_last_of("0123456789") + 1);
        if (unit != "?" && suffix != unit)
            return "count axis numbers in more than one form: " + tick.label.text;
        unit = suffix;
    }
    // The labels under the value axis: a bar's own, and its marks' numbers.
    std::vector<TextPlace> values = layout.values;
    for (const EdgeTick &tick : layout.edgeTicks)
        values.push_back(tick.label);
    for (std::size_t bar = 0; bar < values.size(); ++bar) {
        const TextPlace &label = values[bar];
        if (label.bottom >= g.frameBottom || label.left <= 0 || label.right >= g.windowWidth - 1 || label.top <= g.axisY)
            return where("value label outside its room: bar", bar);
        if (label.right >= g.arrowheadLeft && label.left <= g.axisEnd + 1 && label.top <= g.arrowheadBottom)
            return where("value label over the value axis's arrowhead: bar", bar);
        for (std::size_t other = bar + 1; other < values.size(); ++other)
            if (overlap(label, values[other]))
                return where("value labels over each other: bar", bar);
    }
    return "";
}

// "", or where value labels drawn in the current window run together: in
// each row of labels, read from the pixels of the text's colour, the runs
// of ink apart by clearly more than the characters of a label are (at most
// 4 pixels in the usual size, 2 in the smaller) must be as many as the
// labels the layout puts in that row.
inline std::string valueLabelsRunTogether(const ChartLayout &layout, int textColor,
                                          const ChartGeometry &g = ChartGeometry())
{
    std::map<int, std::pair<int, int>> rows;  // a row's top: its labels, its character size
    std::vector<TextPlace> values = layout.values;
    for (const EdgeTick &tick : layout.edgeTicks)
        values.push_back(tick.label);
    for (const TextPlace &label : values)
        rows[label.top] = {rows[label.top].first + 1, label.charSize};
    for (const auto &row : rows) {
        const int top = row.first, bottom = top + lineHeightOf(row.second.second) - 1;
        // The value axis's arrowhead and caption stand level with the upper row.
        const int right = top <= g.arrowheadBottom ? g.arrowheadLeft - 1 : g.windowWidth - 2;
        const int apart = row.second.second == 2 ? 7 : 3;
        int words = 0, blank = apart;
        for (int x = 1; x <= right; ++x) {
            bool ink = false;
            for (int y = top; y <= bottom && !ink; ++y)
                ink = getpixel(x, y) == textColor;
            if (ink && blank >= apart)
                ++words;
            blank = ink ? 0 : blank + 1;
        }
        if (words != row.second.first)
            return "value labels run together: " + std::to_string(words) + " apart where " +
                   std::to_string(row.second.first) + " labels stand, in the row at " + std::to_string(top);
    }
    return "";
}

#endif
