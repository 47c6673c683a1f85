// The figures people quote of a run's values: how many, the smallest and
// the largest, percentiles, the mean and the standard deviation. Kept
// exactly: every different value with its count, at the decimal places the
// values need, so that a figure is worked out from the values' own digits
// in whole-number arithmetic.
#ifndef SUMMARY_H
#define SUMMARY_H

#include "decimal.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class Summary {
public:
    // Different values kept exactly: any of this many at the least (those
    // near the first value in an array, as many others in a map). Past it,
    // and for values with more decimal places than are kept, each value is
    // kept as the cell of a round width that holds it, and every figure is
    // given as the interval known to hold it.
    static const std::size_t mostDistinct = std::size_t(1) << 20;

    // A value, exactly scaled at places decimal places (12.5 at 1 is 125).
    void add(long long scaled, int places)
    {
        if (places == places_ && !cells_)
            count(scaled);
        else
            addAt(scaled, places);
    }
    // A number as its digits say.
    void add(const DecimalNumber &number);

    // Why the figures are intervals, or none: they are exact.
    enum class Cells { none, tooManyValues, tooManyPlaces };

    // The figures, each as it is printed: exact ones with the data's own
    // decimal places (mean and sd with two more), intervals as "LO..HI".
    struct Figures {
        long long values = 0;
        std::string min, p25, median, p75, p90, p99, max, mean, sd;
        Cells cells = Cells::none;
        std::string cellWidth;  // of the cells, when there are any
        // For comparing sets: the mean and the sample variance as near as
        // a long double comes (of the cells' lower ends, past the bound),
        // and the decimal places the mean is shown with.
        long double meanValue = 0, variance = 0;
        int meanPlaces = 0;
        // The values' exact sum, in units of ten to the minus sumPlaces
        // (of the cells' lower ends, past the bound).
        __int128 sum = 0;
        int sumPlaces = 0;
    };
    Figures figures() const;

private:
    int places_ = 0;       // the values are kept in units of ten to the minus places_
    bool cells_ = false;   // a key stands for the values from it up to, not including, the next
    Cells why_ = Cells::none;
    // The values near the first, a count each, in an array that grows in
    // memory only where values fall, and doubles, up to mostDense values,
    // while values fall outside it; the rest in a map of mostDistinct
    // values at the most.
    static const std::size_t fewestDense = std::size_t(1) << 14, mostDense = std::size_t(1) << 20;
    std::size_t denseSize_ = fewestDense;
    struct FreeMemory {
        void operator()(std::uint32_t *memory) const { std::free(memory); }
    };
    std::unique_ptr<std::uint32_t[], FreeMemory> dense_;
    long long denseFrom_ = 0;
    std::unordered_map<long long, long long> sparse_;

    void count(long long key)
    {
        const unsigned long long offset = (unsigned long long)key - (unsigned long long)denseFrom_;
        if (offset < denseSize_ && dense_)
            ++dense_[offset];
        else
            countApart(key);
    }
    void countApart(long long key);
    void centre(long long key);  // the array, around key
    void place(long long key, long long times);
    void addAt(long long scaled, int places);
    void coarsen();
    void growPlaces(int places);
    // Every key with its count, from the lowest.
    std::vector<std::pair<long long, long long>> entries() const;
    // Keeps the entries again, each key changed by change, in an array of
    // denseSize values.
    template <class Change>
    void rekey(Change change, std::size_t denseSize);
};

#endif
