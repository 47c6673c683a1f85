// The values a run reports: the range from the command line, and its bins.
#include "value_range.h"

#include "escape.h"
#include "notice.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// A number of the command line, the whole text: false when it is none.
bool numberIn(const char *text, DecimalNumber &number)
{
    for (; *text; ++text)
        number.add(static_cast<unsigned char>(*text));
    return number.complete();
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
// the range when those are shown, as there may be some: at most mostBars,
// and, when labelled, each with its label under it.
bool fits(ValueRange range, long long binCount, int mostBars, const BarRoom &room, bool labelled = true)
{
    range.belowBar = range.aboveBar = range.outside == Outside::show;
    return binCount + range.belowBar + range.aboveBar <= mostBars && (!labelled || room.fits(barLabels(range)));
}

// The smallest width of 1, 2 or 5 times a power of ten, at least atLeast,
// whose bins fit room: as the chart chooses them, few and labelled, or as
// many as it can show against a value axis.
long long roundWidthThatFits(const ValueRange &range, long long atLeast, bool roundEdges, const BarRoom &room,
                             bool chosen = true)
{
    for (long long power = 1;; power *= 10)
        for (long long step : {1, 2, 5}) {
            long long width = step * power, binCount = 0;
            if (width < atLeast)
                continue;
            ValueRange binned = binnedAs(range, width, roundEdges, binCount);
            // Two bins hold any range from a width this wide on.
            if (width > (ValueRange::largestValue - ValueRange::smallestValue) * range.unit() ||
                fits(binned, binCount, chosen ? room.mostChosenBars : room.mostBars, room,
                     chosen && !range.edgeLabels()))
                return width;
        }
}

}  // namespace

long long ValueRange::binLowest(int bin) const
{
    if (!breaks.empty())
        return breaks[std::size_t(bin)];
    const long long first = binsFrom + binWidth * bin;
    return endsCut ? std::max(first, lowest) : first;
}

long long ValueRange::binHighest(int bin) const
{
    if (!breaks.empty())
        return breaks[std::size_t(bin) + 1] - 1;
    const long long last = std::min(binsTo, binsFrom + binWidth * bin + binWidth - 1);
    return endsCut ? std::min(last, highest) : last;
}

bool ValueRange::endsAtHighest(int bin) const
{
    return binHighest(bin) == highest && !fromData && breaks.empty();
}

long long ValueRange::upperEdge(int bin) const
{
    return breaks.empty() ? binsFrom + binWidth * (bin + 1) : breaks[std::size_t(bin) + 1];
}

std::string ValueRange::binLabel(int bar) const
{
    if (belowBar && bar == 0)
        return "<" + valueText(lowest);
    if (aboveBar && bar == bars() - 1)
        return ">" + valueText(highest);
    const int bin = bar - belowBar;
    const long long first = binLowest(bin), last = binHighest(bin);
    const char *dash = binsFrom < 0 ? ".." : "-";
    // A bin that ends at the range's end holds it: named up to it.
    if (first == last && (!edgeLabels() || !finerDigits || endsAtHighest(bin)))
        return valueText(first);
    if (!edgeLabels())
        return valueText(first) + dash + valueText(last);
    return valueText(first) + dash + valueText(endsAtHighest(bin) ? highest : upperEdge(bin));
}

std::string ValueRange::binWidthText(int bin) const
{
    const long long first = binLowest(bin), last = binHighest(bin);
    if (!edgeLabels() || (first == last && (!finerDigits || endsAtHighest(bin))))
        return std::to_string(last - first + 1) + (last == first ? " value" : " values");
    return valueText((endsAtHighest(bin) ? highest : upperEdge(bin)) - first);
}

ValueRange::Bars ValueRange::narrowerBars() const
{
    Bars narrower;
    // Bins of one's own are as wide as they were asked to be.
    if (bins() < 2 || !breaks.empty())
        return narrower;
    for (int bin : {0, bins() - 1})
        if (binHighest(bin) - binLowest(bin) + 1 < binWidth)
            narrower.bar[narrower.count++] = bin + belowBar;
    return narrower;
}

long long ValueRange::readableLowest() const
{
    return automatic || outside != Outside::refuse ? smallestValue * unit()
           : zeroLeftOut                           ? std::min(0LL, lowest)
                                                   : lowest;
}

long long ValueRange::readableHighest() const
{
    return automatic || outside != Outside::refuse ? largestValue * unit()
           : zeroLeftOut                           ? std::max(0LL, highest)
                                                   : highest;
}

void ValueRange::countAt(int places)
{
    if (places <= decimals)
        return;
    const long long factor = powerOfTen(places - decimals);
    lowest *= factor;
    highest *= factor;
    if (widthGiven)
        binWidth *= factor;
    decimals = places;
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
    DecimalNumber low, high;
    if (!colon || !numberIn(std::string(text, colon).c_str(), low) || !numberIn(colon + 1, high))
        return formatted("the range \"%s\" is neither LO:HI, two numbers such as 0:10 or 0:2.5, nor auto",
                         shown.c_str());
    if (std::max(low.places(), high.places()) > mostDecimals)
        return formatted("the range \"%s\" has more than %d decimal places", shown.c_str(), mostDecimals);
    range.countAt(std::max(low.places(), high.places()));
    // Past the values a file may hold, a number is kept no further.
    const long long farOut = (ValueRange::largestValue - ValueRange::smallestValue) * range.unit();
    bool beyond = false;
    const long long lowest = low.scaled(range.decimals, farOut, beyond);
    const long long highest = high.scaled(range.decimals, farOut, beyond);
    if (lowest < ValueRange::smallestValue * range.unit() || highest > ValueRange::largestValue * range.unit() ||
        highest < ValueRange::smallestValue * range.unit() || lowest > ValueRange::largestValue * range.unit())
        return formatted("the range \"%s\" goes past the values a file may hold, %lld to %lld", shown.c_str(),
                         ValueRange::smallestValue, ValueRange::largestValue);
    if (lowest > highest)
        return formatted("the range \"%s\" starts above its end; the smaller value comes first: %s:%s",
                         shown.c_str(), range.valueText(highest).c_str(), range.valueText(lowest).c_str());
    range.lowest = lowest;
    range.highest = highest;
    range.automatic = false;
    range.zeroLeftOut = false;
    return "";
}

std::string parseBinWidth(const char *text, ValueRange &range)
{
    const long long widest = ValueRange::largestValue - ValueRange::smallestValue + 1;
    DecimalNumber number;
    bool beyond = false;
    const bool read = numberIn(text, number) && number.places() <= mostDecimals;
    if (read)
        range.countAt(number.places());
    const long long width = read ? number.scaled(range.decimals, widest * range.unit(), beyond) : 0;
    if (width < 1 || width > widest * range.unit())
        return formatted("the bin width \"%s\" is not a number above 0 and up to %lld, with at most %d decimal "
                         "places", escaped(text).c_str(), widest, mostDecimals);
    range.binWidth = width;
    range.widthGiven = true;
    return "";
}

std::string parseBreaks(const char *text, ValueRange &range)
{
    const std::string shown = escaped(text);
    std::vector<DecimalNumber> numbers(1);
    for (const char *at = text; *at; ++at) {
        if (*at == ',')
            numbers.emplace_back();
        else
            numbers.back().add(static_cast<unsigned char>(*at));
    }
    int places = 0;
    for (const DecimalNumber &number : numbers) {
        if (!number.complete())
            return formatted("the breaks \"%s\" are not numbers apart by commas, such as 0,50,60,70,80,90,101",
                             shown.c_str());
        places = std::max(places, number.places());
    }
    if (numbers.size() < 2)
        return formatted("the breaks \"%s\" are one edge: a bin needs two", shown.c_str());
    if (places > mostDecimals)
        return formatted("the breaks \"%s\" have more than %d decimal places", shown.c_str(), mostDecimals);
    range.countAt(places);
    const long long smallest = ValueRange::smallestValue * range.unit(), largest = ValueRange::largestValue * range.unit();
    std::vector<long long> edges;
    for (const DecimalNumber &number : numbers) {
        bool beyond = false;
        const long long edge = number.scaled(range.decimals, largest - smallest, beyond);
        if (edge < smallest || edge > largest + 1)
            return formatted("the breaks \"%s\" go past the values a file may hold, %lld to %lld", shown.c_str(),
                             ValueRange::smallestValue, ValueRange::largestValue);
        if (!edges.empty() && edge <= edges.back())
            return formatted("the breaks \"%s\" do not each stand above the one before", shown.c_str());
        edges.push_back(edge);
    }
    range.breaks = edges;
    range.lowest = range.binsFrom = edges.front();
    range.highest = range.binsTo = edges.back() - 1;
    range.binWidth = 0;
    range.widthGiven = true;
    range.automatic = false;
    range.zeroLeftOut = false;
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
    // Bins of one's own (a width of 0) are fitted as they are. Told apart
    // by the width, so that what follows copies the range without a
    // compiler taking its empty list of breaks for an array of none.
    if (range.binWidth == 0) {
        const long long bars = range.bins() + 2 * (range.outside == Outside::show);
        if (bars <= room.mostBars)
            return "";
        return formatted("the breaks give %lld bars, more than the chart can show (%d)", bars, room.mostBars);
    }
    // Values outside a range that comes from the data cannot occur.
    if (range.automatic)
        range.outside = Outside::refuse;
    long long binCount = 0;
    if (range.widthGiven) {
        // Over a range given the bins start where it does, as asked.
        const bool roundEdges = range.automatic;
        const long long asked = range.binWidth;
        ValueRange binned = binnedAs(range, asked, roundEdges, binCount);
        if (fits(binned, binCount, room.mostBars, room, false)) {
            range = binned;
            return "";
        }
        return formatted("a bin width of %s gives %lld bars for the values %s to %s, more than the chart can "
                         "show; use --bin %s or more",
                         range.valueText(asked).c_str(), binCount, range.valueText(range.lowest).c_str(),
                         range.valueText(range.highest).c_str(),
                         range.valueText(roundWidthThatFits(range, asked, roundEdges, room, false)).c_str());
    }
    // One bar per value while they fit; else round bins.
    ValueRange binned = binnedAs(range, 1, false, binCount);
    if (!fits(binned, binCount, room.mostLabelledBars, room))
        binned = binnedAs(range, roundWidthThatFits(range, 1, true, room), true, binCount);
    range = binned;
    return "";
}
