// How often the values of a range occur, counted as they are read, so that
// memory does not grow with their number.
#ifndef TALLY_H
#define TALLY_H

#include "summary.h"
#include "value_range.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <string>
#include <vector>

class Tally {
public:
    // A range with known bounds must have its bins fitted already.
    explicit Tally(const ValueRange &range);

    const ValueRange &range() const { return range_; }
    // Every value read is also kept in summary, for its figures; null for none.
    void summariseInto(Summary *summary) { summary_ = summary; }
    Summary *summary() const { return summary_; }
    // Whether a value may be counted at all: one shown, or a 0 left out.
    bool reads(long long value) const
    {
        return value >= range_.readableLowest() && value <= range_.readableHighest();
    }
    // The value a number of the file stands for, as reads and add take it:
    // counted at the range's decimal places, placed by its digits; one with
    // a fractional part has the bins named by their edges. An automatic
    // range counts at as many places as its numbers need, up to mostDecimals.
    // The number is kept in the summary too, when there is one.
    long long valueOf(const DecimalNumber &number);
    // A value read as digits was counted: with a fractional part that is
    // not 0, with digits past the places counted.
    void sawDigitsOf(bool fraction, bool finer)
    {
        range_.fractional = range_.fractional || fraction;
        range_.finerDigits = range_.finerDigits || finer;
    }
    // Counts a value that reads() takes, times times; false, counting
    // nothing, when it would be one more different value than an automatic
    // range keeps. No bin may come to hold more than INT_MAX values.
    bool add(long long value, int times = 1)
    {
        if (range_.automatic)
            return addDistinct(value, times);
        if (last_)
            keepAmongLast(value, times);
        if (range_.shows(value))
            counts_[binOf(value)] += times;
        else if (value == 0 && range_.zeroLeftOut)
            zeros_ += times;
        else if (value < range_.lowest)
            below_ += times;
        else
            above_ += times;
        return true;
    }

    // For a loop that counts many values: where the shown ones go, so that
    // counting one takes two loads and a store. Values outside lowest to
    // highest, and every value when counts is null, go through add.
    struct Direct {
        int *counts = nullptr;
        const std::uint16_t *binOfValue = nullptr;  // null: one value a bin
        long long binsFrom = 0, lowest = 0, highest = -1;
    };
    Direct direct()
    {
        Direct plan;
        if (range_.automatic || (range_.binWidth != 1 && binOfValue_.empty()) || last_)
            return plan;
        plan.counts = counts_.data();
        plan.binOfValue = binOfValue_.empty() ? nullptr : binOfValue_.data();
        plan.binsFrom = range_.binsFrom;
        plan.lowest = range_.lowest;
        plan.highest = range_.highest;
        return plan;
    }

    // From now on the counts are those of the last most values only, of a
    // range with known bounds: each value past them takes the oldest out.
    void keepLast(std::size_t most) { last_ = most; }
    // How many values the counts hold, with keepLast: the last ones.
    std::size_t valuesKept() const { return kept_.size(); }

    // Different values an automatic range keeps count of, at the most; of
    // values with decimals, past mostDistinctDecimals they are counted at
    // one place fewer, which the bins chosen for so many never need.
    static const std::size_t mostDistinct = std::size_t(1) << 20;
    static const std::size_t mostDistinctDecimals = std::size_t(1) << 16;
    // The decimal places an automatic range may still count at.
    int mostPlaces() const { return mostPlaces_; }

    // Once every value is counted: an automatic range takes the data's own
    // bounds and its bins are fitted to them and to room; the values outside
    // a range get their bars, where they are shown and there are any.
    // Returns why the bin width asked for does not fit, or "".
    std::string settle(const BarRoom &room);
    // The same for data sets compared: bins chosen over all their values,
    // and a bar for the values below or above a range where any set has
    // some, so that bar i of each is the same bin.
    static std::string settleTogether(const std::vector<Tally *> &tallies, const BarRoom &room);

    // Values counted in each bar, from the lowest (once settled: with the
    // bars of the values outside the range, when they are shown); the zeros
    // left out; the values below and above the range, kept apart.
    const std::vector<int> &counts() const { return counts_; }
    int zeros() const { return zeros_; }
    int below() const { return below_; }
    int above() const { return above_; }

private:
    ValueRange range_;
    std::vector<int> counts_;
    int zeros_ = 0;
    int below_ = 0, above_ = 0;
    std::unordered_map<long long, int> distinct_;  // an automatic range's values, until its bounds are known
    int mostPlaces_ = mostDecimals;
    Summary *summary_ = nullptr;

    // The bin of each value of a binned range of few values, so that
    // counting one takes no division; empty for others.
    std::vector<std::uint16_t> binOfValue_;

    bool addDistinct(long long value, int times);
    // The last values, a ring: the oldest at keptAt_ once it is full.
    std::size_t last_ = 0;
    std::vector<long long> kept_;
    std::size_t keptAt_ = 0;
    void keepAmongLast(long long value, int times);
    void countOut(long long value);
    void addOutsideBars(bool below, bool above);
    // An automatic range's values from now on at places decimal places,
    // those kept so far rescaled exactly, or rounded down to fewer.
    void keepDistinctAt(int places);
    // Fitted: the bins' counts from the values kept.
    void countDistinctIn(const ValueRange &range);
    std::size_t binOf(long long value) const
    {
        const std::size_t offset = std::size_t(value - range_.binsFrom);
        return range_.binWidth == 1    ? offset
               : binOfValue_.empty()   ? std::size_t(range_.binOf(value))
                                       : binOfValue_[offset];
    }
};

// The tallies of a table's rows split by another column's value: one for
// each value met, made as it is first met, all of one range and, when
// asked, each with its summary; at most most of them.
class TallyGroups {
public:
    TallyGroups(const ValueRange &range, std::size_t most, bool summarised)
        : range_(range), most_(most), summarised_(summarised)
    {
    }

    // The group named name, made if it is new; -1 when it would be one
    // group too many.
    int groupNamed(const std::string &name);
    Tally &tallyOf(int group) { return tallies_[std::size_t(group)]; }
    void countedIn(int group) { ++counts_[std::size_t(group)]; }

    std::size_t groupCount() const { return names_.size(); }
    std::size_t mostGroups() const { return most_; }
    // The groups in the order of their names, as bytes compare, the one of
    // rows whose name is empty last.
    std::vector<int> groupsInOrder() const;
    const std::string &nameOf(int group) const { return names_[std::size_t(group)]; }
    int valuesIn(int group) const { return counts_[std::size_t(group)]; }

private:
    ValueRange range_;
    std::size_t most_;
    bool summarised_;
    std::vector<std::string> names_;
    std::vector<int> counts_;
    std::deque<Tally> tallies_;  // a deque: a tally stays where it is as others are made
    std::deque<Summary> summaries_;
};

#endif
