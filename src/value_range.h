// The values a run reports: the range they lie in, and how they are grouped
// into bins, each a row of the table and a bar of the chart.
#ifndef VALUE_RANGE_H
#define VALUE_RANGE_H

#include "decimal.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// What becomes of a value outside a range that was given.
enum class Outside {
    refuse,  // the file is refused
    drop,    // left out of the bars, and counted in a line under the table
    show,    // counted in a bar of its own at either end
};

struct ValueRange {
    // The values are counted in units of ten to the minus decimals: every
    // value below is such a count of units (12.5 at 1 place is 125), and a
    // value of the file with more digits falls in the bin its digits say.
    int decimals = 0;
    // Unless another is asked for, the values 1 to 9, one bin each; a 0 is
    // read too, but counted apart and shown nowhere.
    long long lowest = 1, highest = 9;  // the values the bins count
    long long binWidth = 1;     // values per bin; the last bin may hold fewer
    bool automatic = false;     // lowest and highest come from the data, once it is read
    bool widthGiven = false;    // binWidth was asked for, not chosen to fit
    bool zeroLeftOut = true;    // the classic range: a 0 is read and left out
    Outside outside = Outside::refuse;
    // The first value of the first bin and the last of the last, once the
    // bins are fitted: wider than lowest to highest when their edges are
    // round multiples of the width. Over a range given (endsCut), the first
    // and last bins are cut at its ends: they hold only values of the range.
    long long binsFrom = 1, binsTo = 9;
    bool endsCut = false;
    // Bins of one's own (--breaks): their edges from the lowest up, each bin
    // from one up to, not including, the next, whatever its width; empty
    // for bins of one width.
    std::vector<long long> breaks;
    // With Outside::show, once the values are counted: a bar for those
    // below lowest comes first, one for those above highest last.
    bool belowBar = false, aboveBar = false;

    // A value with a fractional part was counted: a bin is named by its
    // edges, from its lower one up to, not including, its upper one; a bin
    // one unit wide by its value while no value had digits past the
    // places counted (finerDigits).
    bool fractional = false, finerDigits = false;
    // The range is the data's own: its last bin reaches its upper edge.
    bool fromData = false;

    static const long long smallestValue = -2147483648LL;  // what a value may be at all, in whole units
    static const long long largestValue = 2147483647LL;

    long long unit() const { return powerOfTen(decimals); }
    // A value, or a width, as the file and the command line write it.
    std::string valueText(long long value) const { return decimalText(value, decimals); }
    // Whether bins are named by their edges rather than by the whole values they hold.
    bool edgeLabels() const { return decimals > 0 || fractional; }
    // Counts at more decimal places from now on: what was given is kept.
    void countAt(int places);
    // Where a number counted at decimals places, rounded down, is placed:
    // one that lay above the highest value by less than a unit is above it.
    long long placed(long long scaled, bool beyond) const
    {
        return beyond && !automatic && breaks.empty() && scaled == highest ? highest + 1 : scaled;
    }

    // The bins of the values in the range, from the lowest values up.
    int bins() const { return breaks.empty() ? int((binsTo - binsFrom) / binWidth + 1) : int(breaks.size()) - 1; }
    long long binLowest(int bin) const;
    long long binHighest(int bin) const;
    int binOf(long long value) const
    {
        return breaks.empty() ? int((value - binsFrom) / binWidth)
                              : int(std::upper_bound(breaks.begin(), breaks.end(), value) - breaks.begin()) - 1;
    }
    // Whether each bin is one value, named by it.
    bool binsAreValues() const { return breaks.empty() && binWidth == 1 && (!edgeLabels() || !finerDigits); }
    // The bars shown: the bins, and the bars of the values outside.
    int bars() const { return bins() + belowBar + aboveBar; }
    // A bar's label: "7", or "10-14" for a bin of several values; when any
    // bin reaches below 0, "-20..-16" for all, so that a minus sign is not
    // read as a dash; "<0" and ">999" for the values outside.
    std::string binLabel(int bar) const;
    // How wide a bin is: "5 values", or, named by its edges, "0.05".
    std::string binWidthText(int bin) const;
    // The bars of a first and a last bin that hold fewer values than the
    // others, cut at an end of the range or of the values, from the left.
    struct Bars {
        int bar[2] = {-1, -1};
        int count = 0;
        bool holds(int which) const { return (count > 0 && bar[0] == which) || (count > 1 && bar[1] == which); }
    };
    Bars narrowerBars() const;

    // Whether values with a fractional part are read: over a range given
    // or the data's own, not the usual values.
    bool readsDecimals() const { return !zeroLeftOut; }
    bool endsAtHighest(int bin) const;  // it holds the range's highest value, its last
    long long upperEdge(int bin) const;  // where the next bin starts
    bool shows(long long value) const { return value >= lowest && value <= highest; }
    // The values a data file may hold: those shown, and 0 where it is left
    // out; an automatic range, or one whose values outside are kept, takes
    // any value at all.
    long long readableLowest() const;
    long long readableHighest() const;
};

// Takes "LO:HI" or "auto" into range, LO and HI any numbers (12.5, 1e3);
// returns why the text is no range, or "".
std::string parseRange(const char *text, ValueRange &range);

// Takes a bin width, a number above 0 (10, 0.05); returns why the text is
// none, or "".
std::string parseBinWidth(const char *text, ValueRange &range);

// Takes bins of one's own, their edges apart by commas ("0,50,60,70,101",
// whole or decimal, each above the one before); returns why the text is
// none, or "".
std::string parseBreaks(const char *text, ValueRange &range);

// Takes refuse, drop or show; returns why the text is none of them, or "".
std::string parseOutside(const char *text, ValueRange &range);

// What shows the bins as bars: the most bars it has room for, and whether
// bars of these labels fit, each label readable under its bar and clear of
// the others; bars whose labels do not fit are read against a value axis.
struct BarRoom {
    int mostBars;          // with a width asked for: a value axis below them
    int mostLabelledBars;  // with one bar per value, each labelled
    int mostChosenBars;    // with a width chosen here: fewer bars read better
    std::function<bool(const std::vector<std::string> &labels)> fits;
};

// Groups a range whose bounds are known into bins that room shows. A width
// asked for over a range given starts its bins at the range's lowest value;
// a width chosen here is the smallest of 1, 2 or 5 times a power of ten
// whose bars fit, and such bins, like those of a width asked for over the
// data's own range, have their edges at multiples of the width. Returns
// why the width asked for needs too many bars (and a round one that would
// do), or "".
std::string fitBins(ValueRange &range, const BarRoom &room);

#endif
