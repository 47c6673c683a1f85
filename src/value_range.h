// The values a run reports: the range they lie in, and how they are grouped
// into bins, each a row of the table and a bar of the chart.
#ifndef VALUE_RANGE_H
#define VALUE_RANGE_H

#include <string>

struct ValueRange {
    // Unless another is asked for, the values 1 to 9, one bin each; a 0 is
    // read too, but counted apart and shown nowhere.
    long long lowest = 1, highest = 9;
    long long binWidth = 1;     // values per bin; the last bin may hold fewer
    bool automatic = false;     // lowest and highest come from the data, once it is read
    bool widthGiven = false;    // binWidth was asked for, not chosen to fit
    bool zeroLeftOut = true;    // the described range: a 0 is read and left out

    static const long long smallestValue = -2147483648LL;  // what a value may be at all
    static const long long largestValue = 2147483647LL;

    // The bins, from the lowest values up.
    int bins() const;
    long long binLowest(int bin) const { return lowest + binWidth * bin; }
    long long binHighest(int bin) const;
    int binOf(long long value) const { return int((value - lowest) / binWidth); }
    // "7", or "10-14" for a bin of several values.
    std::string binLabel(int bin) const;

    bool shows(long long value) const { return value >= lowest && value <= highest; }
    // The values a data file may hold: those shown, and 0 where it is left
    // out; an automatic range takes any value at all.
    long long readableLowest() const;
    long long readableHighest() const;
};

// Takes "LO:HI" or "auto" into range; returns why the text is no range, or "".
std::string parseRange(const char *text, ValueRange &range);

// Takes a bin width, a whole number of at least 1; returns why the text is
// none, or "".
std::string parseBinWidth(const char *text, ValueRange &range);

// What shows the bins as bars: the most bars it has room for, and whether
// so many bars fit with labels of up to so many characters each.
struct BarRoom {
    int mostBars;
    bool (*fits)(int bars, int labelCharacters);
};

// Groups a range whose bounds are known into as many bins as room shows:
// with a width that was asked for, or else the smallest that fits. Returns
// why the width asked for needs too many bars (and the one that would do),
// or "".
std::string fitBins(ValueRange &range, const BarRoom &room);

#endif
