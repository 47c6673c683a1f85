// The counts of a run's values, per bin, or per value until the range is known.
#include "tally.h"

#include <algorithm>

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
    if (summary_)
        summary_->add(number);
    const bool plain = number.plainWhole();
    range_.fractional = range_.fractional || (!plain && !number.whole());
    if (!plain && range_.automatic && number.places() > range_.decimals && range_.decimals < mostPlaces_) {
        // The values so far, counted at more places: exactly, by whole factors.
        const int places = std::min(number.places(), mostPlaces_);
        const long long factor = powerOfTen(places - range_.decimals);
        std::unordered_map<long long, int> finer;
        finer.reserve(distinct_.size());
        for (const auto &[value, count] : distinct_)
            finer.emplace(value * factor, count);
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

namespace {

// A value divided and rounded down, negative ones too.
long long floorDivided(long long value, long long by)
{
    return value / by - (value % by != 0 && value < 0);
}

}  // namespace

bool Tally::addDistinct(long long value, int times)
{
    auto counted = distinct_.find(value);
    if (counted != distinct_.end()) {
        counted->second += times;
        return true;
    }
    // Memory bounded whatever the data: values with decimals are counted at
    // a place fewer, each rounded down; whole ones past the bound need the
    // range given.
    while (range_.decimals > 0 && distinct_.size() >= mostDistinctDecimals) {
        std::unordered_map<long long, int> coarser;
        for (const auto &[kept, count] : distinct_)
            coarser[floorDivided(kept, 10)] += count;
        distinct_.swap(coarser);
        value = floorDivided(value, 10);
        --range_.decimals;
        mostPlaces_ = range_.decimals;
        range_.finerDigits = true;
        counted = distinct_.find(value);
        if (counted != distinct_.end()) {
            counted->second += times;
            return true;
        }
    }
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
        range_.lowest = range_.highest = distinct_.begin()->first;
        for (const auto &entry : distinct_) {
            range_.lowest = std::min(range_.lowest, entry.first);
            range_.highest = std::max(range_.highest, entry.first);
        }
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
