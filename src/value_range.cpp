// The values a run reports: the range from the command line, and its bins.
#include "value_range.h"

#include "escape.h"
#include "notice.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// A whole number as "%d" writes one: an optional sign, then digits, and
// nothing else. Past 64 bits it is kept as far out as that, which no bound
// takes anyway.
bool wholeNumber(const char *text, long long &number)
{
    bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return false;
    const long long farOut = 1LL << 40;
    long long magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        magnitude = std::min(farOut, magnitude * 10 + (*text - '0'));
    number = negative ? -magnitude : magnitude;
    return *text == '\0';
}

// The largest multiple of width at or below value.
long long multipleBelow(long long value, long long width)
{
    long long quotient = value / width;
    return (value % width != 0 && value < 0 ? quotient - 1 : quotient) * width;
}

// The labels of the bars.
std::vector<std::string> barLabels(const ValueRange &range)
{
    std::vector<std::string> labels;
    for (int bar = 0; bar < range.bars(); ++bar)
        labels.push_back(range.binLabel(bar));
    return labels;
}

// The range in bins of a width: from the range's lowest value, or with
// their edges at multiples of it. Wide arithmetic, as a narrow width over a
// wide range gives more bins than an int holds: their number is given apart.
ValueRange binnedAs(ValueRange range, long long width, bool roundEdges, long long &binCount)
{
    range.binWidth = width;
    range.binsFrom = roundEdges ? multipleBelow(range.lowest, width) : range.lowest;
    range.binsTo = roundEdges ? multipleBelow(range.highest, width) + width - 1 : range.highest;
    range.endsCut = roundEdges && !range.automatic;
    binCount = (range.binsTo - range.binsFrom) / width + 1;
    return range;
}

// Whether the bins fit the room, with a bar each for the values outside
// the range when those are shown, as there may be some.
bool fits(ValueRange range, long long binCount, int mostBars, const BarRoom &room)
{
    range.belowBar = range.aboveBar = range.outside == Outside::show;
    return binCount + range.belowBar + range.aboveBar <= mostBars && room.fits(barLabels(range));
}

// The smallest width of 1, 2 or 5 times a power of ten, at least atLeast,
// whose bins fit room.
long long roundWidthThatFits(const ValueRange &range, long long atLeast, bool roundEdges, const BarRoom &room)
{
    for (long long power = 1;; power *= 10)
        for (long long step : {1, 2, 5}) {
            long long width = step * power, binCount = 0;
            if (width < atLeast)
                continue;
            ValueRange binned = binnedAs(range, width, roundEdges, binCount);
            // Two bins hold any range from a width this wide on.
            if (width > ValueRange::largestValue - ValueRange::smallestValue ||
                fits(binned, binCount, room.mostChosenBars, room))
                return width;
        }
}

}  // namespace

long long ValueRange::binLowest(int bin) const
{
    const long long first = binsFrom + binWidth * bin;
    return endsCut ? std::max(first, lowest) : first;
}

long long ValueRange::binHighest(int bin) const
{
    const long long last = std::min(binsTo, binsFrom + binWidth * bin + binWidth - 1);
    return endsCut ? std::min(last, highest) : last;
}

std::string ValueRange::binLabel(int bar) const
{
    if (belowBar && bar == 0)
        return "<" + std::to_string(lowest);
    if (aboveBar && bar == bars() - 1)
        return ">" + std::to_string(highest);
    const int bin = bar - belowBar;
    long long first = binLowest(bin), last = binHighest(bin);
    const char *dash = binsFrom < 0 ? ".." : "-";
    return first == last ? std::to_string(first) : std::to_string(first) + dash + std::to_string(last);
}

ValueRange::Bars ValueRange::narrowerBars() const
{
    Bars narrower;
    if (bins() < 2)
        return narrower;
    for (int bin : {0, bins() - 1})
        if (binHighest(bin) - binLowest(bin) + 1 < binWidth)
            narrower.bar[narrower.count++] = bin + belowBar;
    return narrower;
}

long long ValueRange::readableLowest() const
{
    return automatic || outside != Outside::refuse ? smallestValue : zeroLeftOut ? std::min(0LL, lowest) : lowest;
}

long long ValueRange::readableHighest() const
{
    return automatic || outside != Outside::refuse ? largestValue : zeroLeftOut ? std::max(0LL, highest) : highest;
}

std::string parseRange(const char *text, ValueRange &range)
{
    const std::string shown = escaped(text);
    if (std::strcmp(text, "auto") == 0) {
        range.automatic = true;
        range.zeroLeftOut = false;
        return "";
    }
    const char *colon = std::strchr(text, ':');
    long long lowest = 0, highest = 0;
    if (!colon || !wholeNumber(std::string(text, colon).c_str(), lowest) || !wholeNumber(colon + 1, highest))
        return formatted("the range \"%s\" is neither LO:HI, two whole numbers such as 0:10, nor auto", shown.c_str());
    if (lowest < ValueRange::smallestValue || highest > ValueRange::largestValue ||
        highest < ValueRange::smallestValue || lowest > ValueRange::largestValue)
        return formatted("the range \"%s\" goes past the values a file may hold, %lld to %lld", shown.c_str(),
                         ValueRange::smallestValue, ValueRange::largestValue);
    if (lowest > highest)
        return formatted("the range \"%s\" starts above its end; the smaller value comes first: %lld:%lld",
                         shown.c_str(), highest, lowest);
    range.lowest = lowest;
    range.highest = highest;
    range.automatic = false;
    range.zeroLeftOut = false;
    return "";
}

std::string parseBinWidth(const char *text, ValueRange &range)
{
    long long width = 0;
    if (!wholeNumber(text, width) || width < 1 || width > ValueRange::largestValue - ValueRange::smallestValue + 1)
        return formatted("the bin width \"%s\" is not a whole number from 1 to %lld", escaped(text).c_str(),
                         ValueRange::largestValue - ValueRange::smallestValue + 1);
    range.binWidth = width;
    range.widthGiven = true;
    return "";
}

std::string parseOutside(const char *text, ValueRange &range)
{
    const struct {
        const char *name;
        Outside outside;
    } choices[] = {{"refuse", Outside::refuse}, {"drop", Outside::drop}, {"show", Outside::show}};
    for (const auto &choice : choices)
        if (std::strcmp(text, choice.name) == 0) {
            range.outside = choice.outside;
            return "";
        }
    return formatted("\"%s\" is none of refuse, drop and show", escaped(text).c_str());
}

std::string fitBins(ValueRange &range, const BarRoom &room)
{
    // Values outside a range that comes from the data cannot occur.
    if (range.automatic)
        range.outside = Outside::refuse;
    long long binCount = 0;
    if (range.widthGiven) {
        // Over a range given the bins start where it does, as asked.
        const bool roundEdges = range.automatic;
        const long long asked = range.binWidth;
        ValueRange binned = binnedAs(range, asked, roundEdges, binCount);
        if (fits(binned, binCount, room.mostBars, room)) {
            range = binned;
            return "";
        }
        return formatted("a bin width of %lld gives %lld bars for the values %lld to %lld, more than the chart can "
                         "show; use --bin %lld or more",
                         asked, binCount, range.lowest, range.highest,
                         roundWidthThatFits(range, asked, roundEdges, room));
    }
    // One bar per value while they fit; else round bins.
    ValueRange binned = binnedAs(range, 1, false, binCount);
    if (!fits(binned, binCount, room.mostBars, room))
        binned = binnedAs(range, roundWidthThatFits(range, 1, true, room), true, binCount);
    range = binned;
    return "";
}
