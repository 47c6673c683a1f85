// The values' counts kept exactly, and the figures worked out from them.
#include "summary.h"

#include "wide_unsigned.h"

#include <algorithm>
#include <climits>

namespace {

// Far from overflowing when keys are summed and subtracted: any value the
// program reads, at any places kept, is within it.
const long long largestKey = LLONG_MAX / 4;

}  // namespace

void Summary::add(const DecimalNumber &number)
{
    if (!cells_ && number.places() > places_)
        growPlaces(std::min(number.places(), mostDecimals));
    bool beyond = false;
    long long key = number.scaled(std::max(places_, 0), largestKey, beyond);
    if (places_ < 0)
        key = floorDivided(key, powerOfTen(-places_));
    if (beyond && !cells_) {
        cells_ = true;
        why_ = Cells::tooManyPlaces;
    }
    count(key);
}

void Summary::addAt(long long scaled, int places)
{
    // At the places its digits need: 2.50 is 2.5.
    for (; places > places_ && scaled % 10 == 0; --places)
        scaled /= 10;
    if (places == places_ && !cells_) {
        count(scaled);
        return;
    }
    if (!cells_ && places > places_)
        growPlaces(places);
    if (places > places_)
        scaled = floorDivided(scaled, powerOfTen(places - places_));
    else if (places < places_)
        scaled *= powerOfTen(places_ - places);
    count(scaled);
}

void Summary::countApart(long long key)
{
    if (!dense_ && sparse_.empty()) {
        centre(key);
    } else if (dense_ && denseSize_ < mostDense) {
        // A value outside: the array twice as large, about the same values.
        rekey([](long long kept) { return kept; }, denseSize_ * 2);
    }
    place(key, 1);
    if (sparse_.size() > mostDistinct)
        coarsen();
}

void Summary::centre(long long key)
{
    dense_.reset(static_cast<std::uint32_t *>(std::calloc(denseSize_, sizeof(std::uint32_t))));
    denseFrom_ = key - (long long)denseSize_ / 2;
}

void Summary::place(long long key, long long times)
{
    const unsigned long long offset = (unsigned long long)key - (unsigned long long)denseFrom_;
    if (dense_ && offset < denseSize_)
        dense_[offset] += std::uint32_t(times);
    else
        sparse_[key] += times;
}

std::vector<std::pair<long long, long long>> Summary::entries() const
{
    std::vector<std::pair<long long, long long>> all(sparse_.begin(), sparse_.end());
    if (dense_)
        for (std::size_t offset = 0; offset < denseSize_; ++offset)
            if (dense_[offset])
                all.emplace_back(denseFrom_ + (long long)offset, dense_[offset]);
    std::sort(all.begin(), all.end());
    return all;
}

template <class Change>
void Summary::rekey(Change change, std::size_t denseSize)
{
    const std::vector<std::pair<long long, long long>> all = entries();
    denseSize_ = denseSize;
    dense_.reset();
    sparse_.clear();
    if (all.empty())
        return;
    centre(change(all[all.size() / 2].first));
    for (const auto &[key, times] : all)
        place(change(key), times);
}

void Summary::growPlaces(int places)
{
    // Only a value past what is read (whose file is refused) could leave
    // the keys' bounds.
    const long long factor = powerOfTen(places - places_);
    rekey([factor](long long key) { return std::clamp(key, -largestKey / factor, largestKey / factor) * factor; },
          denseSize_);
    places_ = places;
}

void Summary::coarsen()
{
    cells_ = true;
    why_ = Cells::tooManyValues;
    while (sparse_.size() > mostDistinct) {
        rekey([](long long key) { return floorDivided(key, 10); }, denseSize_);
        --places_;
    }
}

Summary::Figures Summary::figures() const
{
    Figures figures;
    const std::vector<std::pair<long long, long long>> all = entries();
    for (const auto &entry : all)
        figures.values += entry.second;
    if (figures.values == 0)
        return figures;
    figures.cells = cells_ ? why_ : Cells::none;
    const long long n = figures.values;
    // Keys at places_ places; a figure worked out at two more places.
    const int places = std::max(places_, 0);
    const long long keyUnit = places_ < 0 ? powerOfTen(-places_) : 1;  // a key's unit in units of the text
    const __int128 cell = cells_ ? __int128(keyUnit) * 100 : 0;         // a cell's width at two more places
    // A value at two more places, exact; or the cell from it up, its ends
    // rounded out to the places kept.
    auto text = [&](__int128 hundredths) {
        if (!cells_)
            return fixedText(hundredths, places + 2, places);
        const __int128 low = hundredths / 100 - (hundredths % 100 < 0);
        const __int128 high = (hundredths + cell + 99) / 100 - ((hundredths + cell + 99) % 100 < 0);
        return fixedText(low, places, places) + ".." + fixedText(high, places, places);
    };
    auto keyText = [&](long long key) { return text(__int128(key) * keyUnit * 100); };
    figures.min = keyText(all.front().first);
    figures.max = keyText(all.back().first);

    // Percentiles as a spreadsheet's PERCENTILE.INC gives them: at rank
    // (n - 1) p from 0, linear between the two values around it.
    struct Wanted {
        int percent;
        std::string *text;
    };
    const Wanted wanted[] = {{25, &figures.p25}, {50, &figures.median}, {75, &figures.p75},
                             {90, &figures.p90}, {99, &figures.p99}};
    std::size_t entry = 0;
    long long below = 0;  // values before entry
    auto valueAtRank = [&](long long rank) {
        while (below + all[entry].second <= rank)
            below += all[entry++].second;
        return all[entry].first;
    };
    for (const Wanted &percentile : wanted) {
        const __int128 rankHundredths = __int128(n - 1) * percentile.percent;
        const long long rank = (long long)(rankHundredths / 100);
        const int fraction = int(rankHundredths % 100);
        const __int128 lower = valueAtRank(rank);
        // The next rank is this entry's or, past its count, the next one's.
        const __int128 upper = !fraction ? lower
                               : below + all[entry].second > rank + 1 ? lower
                                                                       : __int128(all[entry + 1].first);
        *percentile.text = text((lower * 100 + (upper - lower) * fraction) * keyUnit);
    }

    // The mean, from the exact sum; past the cells, their width up.
    __int128 sum = 0;
    for (const auto &[key, times] : all)
        sum += __int128(key) * times;
    const long double unit = places_ < 0 ? (long double)keyUnit : 1.0L / (long double)powerOfTen(places_);
    figures.meanValue = (long double)sum / (long double)n * unit;
    figures.meanPlaces = places + 2;
    figures.sum = sum * keyUnit;
    figures.sumPlaces = places;
    if (!cells_) {
        figures.mean = fixedText(roundedQuotient(sum * 100 * keyUnit, n), places + 2, places + 2);
    } else {
        const __int128 low = sum * 100 * keyUnit;
        const __int128 lowMean = low / n - (low % n != 0 && low < 0);
        const __int128 highMean = lowMean + cell + 1;
        figures.mean = fixedText(lowMean, places + 2, places + 2) + ".." + fixedText(highMean, places + 2, places + 2);
    }

    // The sample standard deviation, sqrt(sum((x - mean)^2) / (n - 1)):
    // over the distances d from the smallest value, n times that sum is
    // n sum(d^2) - (sum d)^2, kept whole.
    if (n < 2) {
        figures.sd = "NA";
        return figures;
    }
    unsigned __int128 distances = 0;
    WideUnsigned squares;
    for (const auto &[key, times] : all) {
        const unsigned long long distance = (unsigned long long)key - (unsigned long long)all.front().first;
        const unsigned __int128 summed = (unsigned __int128)distance * (unsigned long long)times;
        distances += summed;
        squares += WideUnsigned::product(summed, distance);
    }
    WideUnsigned spread = squares;
    spread *= (unsigned long long)n;
    spread -= WideUnsigned::product(distances, distances);
    long double spreadValue = 0;
    for (int limb = 3; limb >= 0; --limb)
        spreadValue = spreadValue * 18446744073709551616.0L + (long double)spread.limb[limb];
    figures.variance = spreadValue / ((long double)n * (long double)(n - 1)) * unit * unit;
    // Twice the deviation at two more places, rounded down: 4 * 10^4 times
    // the variance, in whole units of the keys, under the root.
    spread *= 40000ull * (unsigned long long)keyUnit * (unsigned long long)keyUnit;
    spread /= (unsigned long long)n * (unsigned long long)(n - 1);
    const __int128 twice = __int128(WideUnsigned::squareRoot(spread).low128());
    if (!cells_) {
        figures.sd = fixedText((twice + 1) / 2, places + 2, places + 2);
    } else {
        // Values moved by less than a cell each move the deviation by less
        // than a cell times sqrt(n / (n - 1)), which is below 1.5.
        const __int128 margin = cell * 3 / 2 + 1;
        const __int128 low = std::max<__int128>(0, twice / 2 - margin);
        figures.sd = fixedText(low, places + 2, places + 2) + ".." + fixedText(twice / 2 + 1 + margin, places + 2, places + 2);
    }
    if (cells_)
        figures.cellWidth = fixedText(__int128(keyUnit) * 100, places + 2, 0);
    return figures;
}
