// The places of a chart of bins, as pure arithmetic over measured text.
#include "chart_layout.h"

#include <algorithm>
#include <cstdio>

using namespace chartGeometry;

namespace {

// Room between a bar's top (its top face included) and its count label.
const int countGap = 3;

// Bars share the room in columns of equal width, centred in it.
struct Columns {
    int first, pitch;
};

Columns columnsFor(int bars)
{
    const int pitch = std::max(1, (roomRight - roomLeft + 1) / std::max(bars, 1));
    return {roomLeft + (roomRight - roomLeft + 1 - pitch * bars) / 2, pitch};
}

// The bars' places in their columns, before their heights are known.
std::vector<BarPlace> barColumns(int bars, ChartStyle style, int &depth)
{
    const Columns columns = columnsFor(bars);
    const int pitch = columns.pitch;
    // On a screen, bars two thirds of their column with their depth beside
    // them; in a report, bars that touch.
    const int width = style == ChartStyle::report ? pitch : std::max(1, std::min(60, pitch * 2 / 3));
    depth = style == ChartStyle::report ? 0 : std::max(0, std::min(10, pitch - width - 2));
    std::vector<BarPlace> places;
    for (int bar = 0; bar < bars; ++bar) {
        const int cellLeft = columns.first + pitch * bar;
        const int left = cellLeft + (pitch - width - depth) / 2;
        places.push_back({left, style == ChartStyle::report ? left + width : left + width - 1, baseLine, cellLeft,
                          cellLeft + pitch - 1});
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
};

TickUnit tickUnitFor(long long largest)
{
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
    char text[32];
    if (value == 0 || value % unit.size == 0)
        std::snprintf(text, sizeof text, "%lld%s", value / unit.size, value == 0 ? "" : unit.suffix);
    else
        std::snprintf(text, sizeof text, "%.1f%s", double(value) / double(unit.size), unit.suffix);
    return text;
}

// The value labels under the bars in one form: a character size, in one
// row or in two, each centred under its bar and moved clear of the count
// axis's numbers, the value axis's arrowhead and the window's edge.
std::vector<TextPlace> placedValueLabels(const std::vector<std::string> &labels, const std::vector<BarPlace> &bars,
                                         int charSize, bool twoRows, const TextMeasure &measure)
{
    std::vector<TextPlace> places;
    for (std::size_t bar = 0; bar < labels.size(); ++bar) {
        const int centre = (bars[bar].left + bars[bar].right) / 2;
        // In two rows the last label takes the lower one, below the value
        // axis's arrowhead.
        const int row = twoRows && (labels.size() - 1 - bar) % 2 == 0 ? 1 : 0;
        const int top = charSize == 2 ? baseLine + 5 : baseLine + 4 + row * (lineHeightOf(1) + 1);
        TextPlace place = centred(labels[bar], centre, top, charSize, measure);
        const int rightmost = top <= arrowheadBottom ? arrowheadLeft - 2 : windowWidth - 3;
        const int shift = std::max(axisX - 3 - place.left, 0) - std::max(place.right - rightmost, 0);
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
bool labelsApart(const std::vector<TextPlace> &places, bool twoRows, int charSize, const TextMeasure &measure)
{
    const int gap = std::max(measure(" ", charSize) - 1, 2);
    const std::size_t sameRow = twoRows ? 2 : 1;
    for (std::size_t bar = 0; bar < places.size(); ++bar) {
        if (places[bar].left < axisX - 3 || places[bar].right > windowWidth - 3)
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
                                   const TextMeasure &measure, bool &fits)
{
    const struct {
        int charSize;
        bool twoRows;
    } forms[] = {{2, false}, {1, false}, {1, true}};
    std::vector<TextPlace> places;
    for (const auto &form : forms) {
        places = placedValueLabels(labels, bars, form.charSize, form.twoRows, measure);
        if (labelsApart(places, form.twoRows, form.charSize, measure))
            return places;
    }
    fits = false;
    return places;
}

}  // namespace

int lineHeightOf(int charSize)
{
    return charSize == 2 ? 22 : 12;
}

ChartLayout layoutChart(const std::vector<int> &counts, const std::vector<std::string> &labels, ChartStyle style,
                        const TextMeasure &measure)
{
    ChartLayout layout;
    const int bars = int(counts.size());
    layout.bars = barColumns(bars, style, layout.depth);
    const int pitch = columnsFor(bars).pitch;
    layout.values = valueLabels(labels, layout.bars, measure, layout.fits);

    std::vector<std::string> countTexts;
    for (int count : counts)
        countTexts.push_back(std::to_string(count));
    const CountForm form = countFormFor(countTexts, pitch, measure);

    // The scale: the largest at which every bar's label stays below the
    // plot's top, as a fraction num / den of pixels per value; the
    // tallest bar then reaches near the top.
    long long num = 1, den = 0;
    const int rise = layout.depth / 2 + countGap;
    for (int bar = 0; bar < bars; ++bar) {
        if (counts[std::size_t(bar)] <= 0)
            continue;
        long long room = baseLine - plotTop - rise - countHeight(countTexts[std::size_t(bar)], form, measure);
        room = std::max(room, 1LL);
        if (den == 0 || room * den < num * counts[std::size_t(bar)]) {
            num = room;
            den = counts[std::size_t(bar)];
        }
    }
    for (int bar = 0; bar < bars; ++bar) {
        const int count = counts[std::size_t(bar)];
        long long height = count > 0 && den > 0 ? std::max(1LL, count * num / den) : 0;
        BarPlace &place = layout.bars[std::size_t(bar)];
        place.top = int(baseLine - height);
        // The count over its own bar, centred on the bar and its depth.
        const int centre = (place.left + place.right + layout.depth) / 2;
        const int bottom = place.top - rise;
        const std::string &text = countTexts[std::size_t(bar)];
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
        layout.counts.push_back(label);
    }

    // The count axis: a round step (1, 2 or 5 times a power of ten) that
    // gives at most eight ticks up to the plot's top, 0 among them.
    const long long shown = den > 0 ? (baseLine - plotTop) * den / num : 1;
    long long step = 0;
    for (long long power = 1; step == 0; power *= 10)
        for (long long multiple : {1, 2, 5})
            if (step == 0 && shown / (multiple * power) <= 7)
                step = multiple * power;
    const TickUnit unit = tickUnitFor(shown / step * step);
    for (long long value = 0; value <= shown; value += step) {
        const int y = int(baseLine - (den > 0 ? value * num / den : value * (baseLine - plotTop)));
        const int top = y - lineHeightOf(1) / 2;
        // A number level with the count axis's arrowhead would be crossed by it.
        if (value > 0 && top <= countArrowheadBottom)
            break;
        const std::string text = tickText(value, unit);
        const int width = measure(text, 1);
        layout.ticks.push_back({value, y, {text, axisX - 6 - width, top, axisX - 7, top + lineHeightOf(1) - 1, 1,
                                           false}});
    }
    return layout;
}
