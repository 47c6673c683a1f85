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

// The characters of the longest bin label.
int longestLabel(const ValueRange &range)
{
    std::size_t longest = 0;
    for (int bin = 0; bin < range.bins(); ++bin)
        longest = std::max(longest, range.binLabel(bin).size());
    return int(longest);
}

// The bars a width gives: wide arithmetic, as a narrow width over a wide
// range gives more bars than an int holds.
long long barsFor(const ValueRange &range, long long width)
{
    return (range.highest - range.lowest) / width + 1;
}

bool fits(ValueRange range, long long width, const BarRoom &room)
{
    range.binWidth = width;
    return barsFor(range, width) <= room.mostBars && room.fits(range.bins(), longestLabel(range));
}

}  // namespace

int ValueRange::bins() const
{
    return int((highest - lowest) / binWidth + 1);
}

long long ValueRange::binHighest(int bin) const
{
    return std::min(highest, binLowest(bin) + binWidth - 1);
}

std::string ValueRange::binLabel(int bin) const
{
    long long first = binLowest(bin), last = binHighest(bin);
    return binWidth == 1 || first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

long long ValueRange::readableLowest() const
{
    return automatic ? smallestValue : zeroLeftOut ? std::min(0LL, lowest) : lowest;
}

long long ValueRange::readableHighest() const
{
    return automatic ? largestValue : zeroLeftOut ? std::max(0LL, highest) : highest;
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

std::string fitBins(ValueRange &range, const BarRoom &room)
{
    const long long span = range.highest - range.lowest + 1;
    auto widthFor = [span](long long bars) { return (span + bars - 1) / bars; };
    if (range.widthGiven) {
        const long long asked = std::min(range.binWidth, span);
        range.binWidth = asked;
        if (fits(range, asked, room))
            return "";
        // Fewer bars, one at a time from the most there is room for, until
        // they fit: the smallest width that does.
        const long long barsAsked = barsFor(range, asked);
        long long width = asked;
        for (long long bars = std::min<long long>(barsAsked - 1, room.mostBars); bars >= 1; --bars) {
            width = std::max(asked, widthFor(bars));
            if (fits(range, width, room))
                break;
        }
        return formatted("a bin width of %lld gives %lld bars for the values %lld to %lld, more than the chart can "
                         "show; use --bin %lld or more",
                         asked, barsAsked, range.lowest, range.highest, width);
    }
    // The most bars that fit, each as narrow as they can then be.
    long long width = 1;
    for (long long bars = std::min<long long>(span, room.mostBars); bars >= 1; --bars) {
        width = widthFor(bars);
        if (fits(range, width, room))
            break;
    }
    range.binWidth = width;
    return "";
}
