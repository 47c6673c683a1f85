// The places of a chart of bins, as pure arithmetic over measured text.
#include "chart_layout.h"

#include "decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Room between a bar's top (its top face included) and its count label.
const int countGap = 3;

// Bars share the room in columns of equal width, centred in it.
struct Columns {
    int first, pitch;
};

Columns columnsFor(int bars, const ChartGeometry &g)
{
    const int pitch = std::max(1, (g.roomRight - g.roomLeft + 1) / std::max(bars, 1));
    return {g.roomLeft + (g.roomRight - g.roomLeft + 1 - pitch * bars) / 2, pitch};
}

// The bars' places in their columns, before their heights are known.
std::vector<BarPlace> barColumns(int bars, ChartStyle style, int &depth, bool &touching, const ChartGeometry &g)
{
    const Columns columns = columnsFor(bars, g);
    const int pitch = columns.pitch;
    // On a screen, bars two thirds of their column with their depth beside
    // them; in a report, and where a column is too narrow for an outlined
    // bar in 3-D, bars that touch.
    const int narrowest3D = 10;
    const bool touch = style == ChartStyle::report || pitch < narrowest3D;
    touching = touch && pitch < narrowest3D;
    const int width = touch ? pitch : std::max(1, std::min(60, pitch * 2 / 3));
    depth = touch ? 0 : std::max(0, std::min(10, pitch - width - 2));
    std::vector<BarPlace> places;
    for (int bar = 0; bar < bars; ++bar) {
        const int cellLeft = columns.first + pitch * bar;
        const int left = cellLeft + (pitch - width - depth) / 2;
        places.push_back({left, touch ? left + width : left + width - 1, g.baseLine, cellLeft, cellLeft + pitch - 1});
    }
    return places;
}

// A text centred on x, its box's top at top.
TextPlace centred(const std::string &text, int x, int top, int charSize, const TextMeasure &measure)
{
    const int width = measure(text, charSize);
    TextPlace place{text, x - width / 2, top, x - width / 2 + width - 1, top + lineHeightOf(charSize) - 1, charSize,
                    false};
    return place;
}

// The count labels' form: the usual size when every one fits its column,
// else the smaller one, else upright.
struct CountForm {
    int charSize;
    bool upright;
};

CountForm countFormFor(const std::vector<std::string> &texts, int pitch, const TextMeasure &measure)
{
    for (int charSize : {2, 1}) {
        bool all = true;
        for (const std::string &text : texts)
            all = all && measure(text, charSize) <= pitch - 2;
        if (all)
            return {charSize, false};
    }
    return {1, true};
}

// How high a count label stands in its form.
int countHeight(const std::string &text, const CountForm &form, const TextMeasure &measure)
{
    return form.upright ? measure(text, form.charSize) : lineHeightOf(form.charSize);
}

// The unit of a count axis's numbers: none, or thousands, millions or
// billions once its largest number reaches 100000, so that each fits left
// of the axis; one unit for every number of an axis.
struct TickUnit {
    long long size = 1;
    const char *suffix = "";
    bool percent = false;  // the numbers are basis points, written in per cent
};

TickUnit tickUnitFor(long long largest, bool percent)
{
    if (percent)
        return {1, "", true};
    const TickUnit units[] = {{1000000000, "G"}, {1000000, "M"}, {1000, "k"}};
    for (const TickUnit &unit : units)
        if (largest >= 100000 && largest >= unit.size)
            return unit;
    return TickUnit();
}

// A count axis number in its axis's unit: whole, or to a tenth (a round
// step is never finer than a fifth of the unit).
std::string tickText(long long value, const TickUnit &unit)
{
    if (unit.percent)
        return decimalText(value, 2);
    char text[32];
    if (value == 0 || value % unit.size == 0)
        std::snprintf(text, sizeof text, "%lld%s", value / unit.size, value == 0 ? "" : unit.suffix);
    else
        std::snprintf(text, sizeof text, "%.1f%s", double(value) / double(unit.size), unit.suffix);
    return text;
}

// A count axis tick at y, its number right-aligned left of the axis.
Tick countTick(long long value, int y, const TickUnit &unit, const TextMeasure &measure, const ChartGeometry &g)
{
    const std::string text = tickText(value, unit);
    const int width = measure(text, 1), top = y - lineHeightOf(1) / 2;
    return {value, y, {text, g.axisX - 6 - width, top, g.axisX - 7, top + lineHeightOf(1) - 1, 1, false}};
}

// The value labels under the bars in one form: a character size, in one
// row or in two, each centred under its bar and moved clear of the count
// axis's numbers, the value axis's arrowhead and the window's edge.
std::vector<TextPlace> placedValueLabels(const std::vector<std::string> &labels, const std::vector<BarPlace> &bars,
                                         int charSize, bool twoRows, const TextMeasure &measure,
                                         const ChartGeometry &g)
{
    std::vector<TextPlace> places;
    for (std::size_t bar = 0; bar < labels.size(); ++bar) {
        const int centre = (bars[bar].left + bars[bar].right) / 2;
        // In two rows the last label takes the lower one, below the value
        // axis's arrowhead.
        const int row = twoRows && (labels.size() - 1 - bar) % 2 == 0 ? 1 : 0;
        const int top = charSize == 2 ? g.baseLine + 5 : g.baseLine + 4 + row * (lineHeightOf(1) + 1);
        TextPlace place = centred(labels[bar], centre, top, charSize, measure);
        const int rightmost = top <= g.arrowheadBottom ? g.arrowheadLeft - 2 : g.windowWidth - 3;
        const int shift = std::max(g.axisX - 3 - place.left, 0) - std::max(place.right - rightmost, 0);
        place.left += shift;
        place.right += shift;
        places.push_back(place);
    }
    return places;
}

// Whether labels in the same row stand a blank's width apart, so that each
// reads as a number of its own, and none reaches past the window's edge or
// over the count axis's numbers. A text's box is its advances: their side
// bearings leave a pixel more between the inks than between the boxes.
bool labelsApart(const std::vector<TextPlace> &places, bool twoRows, int charSize, const TextMeasure &measure,
                 const ChartGeometry &g)
{
    const int gap = std::max(measure(" ", charSize) - 1, 2);
    const std::size_t sameRow = twoRows ? 2 : 1;
    for (std::size_t bar = 0; bar < places.size(); ++bar) {
        if (places[bar].left < g.axisX - 3 || places[bar].right > g.windowWidth - 3)
            return false;
        // Nor, level with it, over the value axis's arrowhead.
        if (places[bar].top <= g.arrowheadBottom && places[bar].right > g.arrowheadLeft - 2)
            return false;
        if (bar + sameRow < places.size() && places[bar].right + gap >= places[bar + sameRow].left)
            return false;
    }
    return true;
}

// The value labels: the usual size in one row when they stand apart so,
// else the smaller size in one row, else in two rows; fits is false when
// not even two rows keep them apart.
std::vector<TextPlace> valueLabels(const std::vector<std::string> &labels, const std::vector<BarPlace> &bars,
                                   const TextMeasure &measure, bool &fits, const ChartGeometry &g)
{
    const struct {
        int charSize;
        bool twoRows;
    } forms[] = {{2, false}, {1, false}, {1, true}};
    std::vector<TextPlace> places;
    for (const auto &form : forms) {
        places = placedValueLabels(labels, bars, form.charSize, form.twoRows, measure, g);
        if (labelsApart(places, form.twoRows, form.charSize, measure, g))
            return places;
    }
    fits = false;
    return places;
}

// A text's box moved, whole, within the room under the value axis: clear of
// the count axis's numbers and of the value axis's arrowhead.
TextPlace keptUnderAxis(TextPlace place, const ChartGeometry &g)
{
    const int rightmost = place.top <= g.arrowheadBottom ? g.arrowheadLeft - 2 : g.windowWidth - 3;
    const int shift = std::max(g.axisX - 3 - place.left, 0) - std::max(place.right - rightmost, 0);
    place.left += shift;
    place.right += shift;
    return place;
}

// The value axis of bars whose labels do not fit: a mark at the round
// edges of a step of whole bins, the smallest step whose numbers stand a
// blank apart, and under each bar of its own (the values outside a range)
// its label, which no number covers.
void layOutValueAxis(ChartLayout &layout, const std::vector<std::string> &labels, const BinEdges &edges,
                     const TextMeasure &measure, const ChartGeometry &g)
{
    const int top = g.baseLine + 6;
    std::vector<TextPlace> apart;  // the labels of the bars of their own
    for (std::size_t bar = 0; bar < labels.size(); ++bar) {
        const bool own = int(bar) < edges.barsBefore || int(bar) >= edges.barsBefore + edges.bins;
        if (own)
            apart.push_back(keptUnderAxis(
                centred(labels[bar], (layout.groups[bar].left + layout.groups[bar].right) / 2, top, 1, measure), g));
    }
    layout.values = apart;
    if (edges.bins < 1 || layout.groups.empty())
        return;
    const int pitch = columnsFor(int(layout.groups.size()), g).pitch;
    const int firstX = layout.groups[std::size_t(edges.barsBefore)].cellLeft;
    const int gap = 4 * std::max(measure(" ", 1), 2);
    // Whether marks stand a few blanks apart, clear of the bars' own labels;
    // if so they are the axis's.
    auto takenIfApart = [&](const std::vector<EdgeTick> &ticks) {
        for (std::size_t i = 0; i + 1 < ticks.size(); ++i)
            if (ticks[i].label.right + gap >= ticks[i + 1].label.left)
                return false;
        for (const EdgeTick &tick : ticks) {
            bool covers = false;
            for (const TextPlace &own : apart)
                covers = covers || (tick.label.right + gap >= own.left && own.right + gap >= tick.label.left);
            if (!covers)
                layout.edgeTicks.push_back(tick);
        }
        return true;
    };
    if (!edges.list.empty()) {
        // Bins of unequal widths: every edge of a round number of them.
        for (std::size_t every = 1;; every *= 10)
            for (std::size_t multiple : {1, 2, 5}) {
                std::vector<EdgeTick> ticks;
                for (std::size_t edge = 0; edge < edges.list.size(); edge += every * multiple) {
                    const int x = firstX + int(edge) * pitch;
                    ticks.push_back(
                        {x, keptUnderAxis(centred(decimalText(edges.list[edge], edges.decimals), x, top, 1, measure), g)});
                }
                if (takenIfApart(ticks))
                    return;
            }
    }
    const long long last = edges.first + edges.width * edges.bins;
    // Steps that are whole bins: round numbers first where the bins' edges
    // are multiples of their width, else round numbers of bins.
    const bool aligned = edges.first % edges.width == 0;
    std::vector<long long> steps;
    for (long long power = 1; power <= last - edges.first && power < (1LL << 60) / 10; power *= 10)
        for (long long multiple : {1, 2, 5}) {
            const long long round = multiple * power;
            if (aligned && round % edges.width == 0)
                steps.push_back(round);
            if (round <= edges.bins)
                steps.push_back(round * edges.width);
        }
    std::sort(steps.begin(), steps.end());
    steps.push_back(last - edges.first);  // the two ends alone
    // Numbers a few blanks apart, and not many: a value axis is read at a glance.
    const long long mostTicks = 10;
    for (long long step : steps) {
        if (step <= 0 || (std::min(last, edges.to) - std::max(edges.first, edges.from)) / step + 1 > mostTicks)
            continue;
        // From the first multiple of the step among the edges, or the first edge.
        long long start = edges.first;
        if (aligned) {
            start = edges.first - ((edges.first % step) + step) % step;
            if (start < edges.first)
                start += step;
        }
        while (start < edges.from)
            start += step;
        std::vector<EdgeTick> ticks;
        for (long long value = start; value <= std::min(last, edges.to); value += step) {
            const int x = firstX + int((value - edges.first) / edges.width) * pitch;
            ticks.push_back({x, keptUnderAxis(centred(decimalText(value, edges.decimals), x, top, 1, measure), g)});
        }
        if (takenIfApart(ticks))
            return;
    }
}

}  // namespace

ChartGeometry ChartGeometry::ofSize(int width, int height)
{
    ChartGeometry g;
    const int wider = width - g.windowWidth, higher = height - g.windowHeight;
    g.windowWidth = width;
    g.windowHeight = height;
    for (int *right : {&g.axisEnd, &g.roomRight, &g.captionLeft, &g.arrowheadLeft})
        *right += wider;
    for (int *bottom : {&g.frameBottom, &g.axisY, &g.baseLine, &g.captionTop, &g.arrowheadTop, &g.arrowheadBottom})
        *bottom += higher;
    return g;
}

int lineHeightOf(int charSize)
{
    return charSize == 2 ? 22 : 12;
}

ChartLayout layoutChart(const std::vector<int> &counts, const std::vector<std::string> &labels, ChartStyle style,
                        const TextMeasure &measure, const BinEdges *edges, const CountAxis &axis, int sets,
                        const ChartGeometry &g)
{
    const bool logCounts = axis.logarithmic;
    ChartLayout layout;
    const int bins = int(labels.size());
    const int bars = int(counts.size());
    layout.groups = barColumns(bins, style, layout.depth, layout.touching, g);
    const int pitch = columnsFor(bins, g).pitch;
    if (sets <= 1) {
        layout.bars = layout.groups;
    } else {
        // Four fifths of the column for the group, a bar of it each, flat.
        layout.depth = 0;
        const int width = std::max(1, pitch * 4 / 5 / sets);
        layout.touching = width < 3;
        for (int set = 0; set < sets; ++set)
            for (BarPlace group : layout.groups) {
                const int left = group.cellLeft + (pitch - width * sets) / 2 + width * set;
                layout.bars.push_back({left, left + width - 1, g.baseLine, group.cellLeft, group.cellRight});
            }
        for (BarPlace &group : layout.groups) {
            group.left = layout.bars[std::size_t(&group - layout.groups.data())].left;
            group.right = group.left + width * sets - 1;
        }
    }
    layout.values = bins <= mostLabelledBars ? valueLabels(labels, layout.groups, measure, layout.fits, g)
                                             : std::vector<TextPlace>();
    layout.fits = layout.fits && bins <= mostLabelledBars;
    const bool usualLabels = layout.fits && !layout.values.empty() && layout.values[0].charSize == 2;
    if (edges && (!layout.fits || (edges->axisPreferred && !usualLabels)))
        layOutValueAxis(layout, labels, *edges, measure, g);

    // More bars than are each labelled have no count over them, nor have
    // the bars of several sets: the count axis's numbers tell their heights.
    bool counted = bars <= mostLabelledBars && sets <= 1 && !axis.percent;
    std::vector<std::string> countTexts;
    for (int count : counts)
        countTexts.push_back(counted ? std::to_string(count) : "");
    const CountForm form = countFormFor(countTexts, pitch, measure);
    // Nor have they where a count would take more than a quarter of the
    // plot's height, as in a small chart.
    for (const std::string &text : countTexts)
        counted = counted && countHeight(text, form, measure) <= (g.baseLine - g.plotTop) / 4;
    if (!counted)
        countTexts.assign(countTexts.size(), "");

    // The scale: the largest at which every bar's label stays below the
    // plot's top, as a fraction num / den of pixels per value; the
    // tallest bar then reaches near the top. On a logarithmic axis, the
    // pixels of a decade, a count of 1 standing one decade high.
    long long num = 1, den = 0;
    double pixelsPerDecade = 0;
    auto decades = [](long long count) { return std::log10(double(count)) + 1; };
    const int rise = layout.depth / 2 + countGap;
    for (int bar = 0; bar < bars; ++bar) {
        if (counts[std::size_t(bar)] <= 0)
            continue;
        long long room =
            g.baseLine - g.plotTop - rise - (counted ? countHeight(countTexts[std::size_t(bar)], form, measure) : 0);
        room = std::max(room, 1LL);
        const double perDecade = double(room) / decades(counts[std::size_t(bar)]);
        if (pixelsPerDecade == 0 || perDecade < pixelsPerDecade)
            pixelsPerDecade = perDecade;
        if (den == 0 || room * den < num * counts[std::size_t(bar)]) {
            num = room;
            den = counts[std::size_t(bar)];
        }
    }
    // An axis up to a top given: the top as high as its number stays clear
    // of the arrowhead, whatever the bars; one taller is cut at the plot's top.
    if (axis.top > 0) {
        num = g.baseLine - (g.countArrowheadBottom + lineHeightOf(1) / 2 + 1);
        den = axis.top;
        pixelsPerDecade = double(num) / decades(axis.top);
    }
    // Where a count stands above the base line.
    auto heightOf = [&](long long count) -> long long {
        if (count <= 0 || den == 0)
            return 0;
        const long long height = logCounts ? (long long)(pixelsPerDecade * decades(count)) : count * num / den;
        return std::clamp(height, 1LL, (long long)(g.baseLine - g.plotTop));
    };
    for (int bar = 0; bar < bars; ++bar) {
        const int count = counts[std::size_t(bar)];
        long long height = heightOf(count);
        BarPlace &place = layout.bars[std::size_t(bar)];
        place.top = int(g.baseLine - height);
        // The count over its own bar, centred on the bar and its depth.
        const int centre = (place.left + place.right + layout.depth) / 2;
        const std::string &text = countTexts[std::size_t(bar)];
        // Over an axis of a top given, a bar's count stays below the plot's
        // top, over the bar where the bar reaches that high.
        const int bottom = axis.top > 0 ? std::max(place.top - rise, g.plotTop + countHeight(text, form, measure) - 1)
                                        : place.top - rise;
        TextPlace label;
        if (form.upright) {
            const int length = measure(text, form.charSize);
            const int left = place.cellLeft + (place.cellRight - place.cellLeft + 1 - lineHeightOf(1)) / 2;
            label = TextPlace{text, left, bottom - length + 1, left + lineHeightOf(1) - 1, bottom, 1, true};
        } else {
            label = centred(text, centre, bottom - lineHeightOf(form.charSize) + 1, form.charSize, measure);
            // Within the bar's column, whatever its depth.
            const int shift = std::max(place.cellLeft - label.left, 0) - std::max(label.right - place.cellRight, 0);
            label.left += shift;
            label.right += shift;
        }
        if (counted)
            layout.counts.push_back(label);
    }

    // A logarithmic count axis: a tick at each power of ten up to the
    // plot's top, from 1.
    if (logCounts && den > 0) {
        const long long largest = *std::max_element(counts.begin(), counts.end());
        const TickUnit unit = tickUnitFor(largest, axis.percent);
        for (long long value = 1; value <= 10 * (long long)largest && value < (1LL << 62) / 10; value *= 10) {
            const int y = int(g.baseLine - heightOf(value));
            const int top = y - lineHeightOf(1) / 2;
            if (top <= g.countArrowheadBottom || y < g.plotTop)
                break;
            layout.ticks.push_back(countTick(value, y, unit, measure, g));
        }
        return layout;
    }
    // The count axis: a round step (1, 2 or 5 times a power of ten) that
    // gives at most eight ticks up to the plot's top, 0 among them.
    const long long shown = den > 0 ? (g.baseLine - g.plotTop) * den / num : 1;
    // Numbers a few pixels apart at the least, as in a small chart.
    const long long mostSteps = std::min(7, (g.baseLine - g.plotTop) / (lineHeightOf(1) + 4));
    long long step = 0;
    for (long long power = 1; step == 0; power *= 10)
        for (long long multiple : {1, 2, 5})
            if (step == 0 && shown / (multiple * power) <= mostSteps)
                step = multiple * power;
    const TickUnit unit = tickUnitFor(shown / step * step, axis.percent);
    for (long long value = 0; value <= shown; value += step) {
        const int y = int(g.baseLine - (den > 0 ? value * num / den : value * (g.baseLine - g.plotTop)));
        const int top = y - lineHeightOf(1) / 2;
        // A number level with the count axis's arrowhead would be crossed by it.
        if (value > 0 && top <= g.countArrowheadBottom)
            break;
        layout.ticks.push_back(countTick(value, y, unit, measure, g));
    }
    return layout;
}
