// The counts of a run's values, per bin, or per value until the range is known.
#include "tally.h"

Tally::Tally(const ValueRange &range) : range_(range)
{
    if (range_.automatic)
        return;
    counts_.assign(std::size_t(range_.bins()), 0);
    const long long mostTabled = 1 << 16;
    if ((range_.binWidth > 1 || !range_.breaks.empty()) && range_.highest - range_.binsFrom < mostTabled && range_.bins() <= UINT16_MAX) {
        binOfValue_.resize(std::size_t(range_.highest - range_.binsFrom + 1));
        for (std::size_t offset = 0; offset < binOfValue_.size(); ++offset)
            binOfValue_[offset] = std::uint16_t(range_.binOf(range_.binsFrom + (long long)offset));
    }
}

long long Tally::valueOf(const DecimalNumber &number)
{
    range_.fractional = range_.fractional || !number.whole();
    if (range_.automatic && number.places() > range_.decimals) {
        // The values so far, counted at more places: exactly, by whole factors.
        const int places = std::min(number.places(), mostDecimals);
        const long long factor = powerOfTen(places - range_.decimals);
        std::map<long long, int> finer;
        for (const auto &[value, count] : distinct_)
            finer.emplace_hint(finer.end(), value * factor, count);
        distinct_.swap(finer);
        range_.countAt(places);
    }
    const ValueRange &range = range_;
    const long long limit = std::max(-range.readableLowest(), range.readableHighest());
    bool beyond = false;
    const long long scaled = number.scaled(range.decimals, limit, beyond);
    range_.finerDigits = range_.finerDigits || beyond;
    return range.placed(scaled, beyond);
}

bool Tally::addDistinct(long long value, int times)
{
    auto counted = distinct_.find(value);
    if (counted != distinct_.end()) {
        counted->second += times;
        return true;
    }
    // Memory bounded whatever the data: beyond this the range is to be given.
    if (distinct_.size() == mostDistinct)
        return false;
    distinct_.emplace(value, times);
    return true;
}

std::string Tally::settle(const BarRoom &room)
{
    if (!range_.automatic) {
        if (range_.outside == Outside::show) {
            range_.belowBar = below_ > 0;
            range_.aboveBar = above_ > 0;
            if (range_.belowBar)
                counts_.insert(counts_.begin(), below_);
            if (range_.aboveBar)
                counts_.push_back(above_);
        }
        return "";
    }
    // No value at all: the usual values, each counted 0 times.
    if (!distinct_.empty()) {
        range_.lowest = distinct_.begin()->first;
        range_.highest = distinct_.rbegin()->first;
    }
    std::string refusal = fitBins(range_, room);
    range_.automatic = false;
    range_.fromData = true;
    if (!refusal.empty())
        return refusal;
    counts_.assign(std::size_t(range_.bins()), 0);
    for (const auto &[value, count] : distinct_)
        counts_[std::size_t(range_.binOf(value))] += count;
    distinct_.clear();
    return "";
}
