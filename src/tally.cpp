// The counts of a run's values, per bin, or per value until the range is known.
#include "tally.h"

#include <algorithm>

// Counts values in one of two ways: under a given range they go into an array of bins, and under
// an automatic one each different value is kept with its count until the range is settled. A
// number has to pass through valueOf to become a whole-number key, and that step may rescale the
// keys already kept. Settling brings all the tallies to the same decimal places, fits one range to
// them together and moves their counts into its bins, so that their bars can be compared. Groups
// of rows get a tally each, made from the same range when a name is first met.
Tally::Tally(const ValueRange &range) : range_(range)
{
    if (range_.automatic)
        return;
    counts_.assign(std::size_t(range_.bins()), 0);
    const long long mostTabled = 1 << 16;
    // The table holds a bin for each value from binsFrom to highest, both included, so at most
    // 65536 entries; the limit on bins() keeps every index within 16 bits.
    if ((range_.binWidth > 1 || !range_.breaks.empty()) && range_.highest - range_.binsFrom < mostTabled && range_.bins() <= UINT16_MAX) {
        binOfValue_.resize(std::size_t(range_.highest - range_.binsFrom + 1));
        for (std::size_t offset = 0; offset < binOfValue_.size(); ++offset)
            binOfValue_[offset] = std::uint16_t(range_.binOf(range_.binsFrom + (long long)offset));
    }
}

long long Tally::valueOf(const DecimalNumber &number)
{
    // The summary takes the number before it is cut to the range's places, so each number may pass
    // through here only once.
    if (summary_)
        summary_->add(number);
    const bool plain = number.plainWhole();
    range_.fractional = range_.fractional || (!plain && !number.whole());
    if (!plain && range_.automatic && number.places() > range_.decimals && range_.decimals < mostPlaces_) {
        // The values so far, counted at more places: exactly, by whole factors.
        const int places = std::min(number.places(), mostPlaces_);
        // From 1 place to 3 the factor is 100, and key 25 (2.5) becomes 2500. Different keys stay
        // different, so emplace loses no count. A key returned earlier but not yet added would be
        // in the old units.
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

// A value already held is counted even when the map is full. False means a new value found no room
// and was not counted.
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
        // At 2 places, keys 125 and 127 both become 12 and their counts are summed; -125 becomes
        // -13. One pass may merge too few, hence the loop, and the new value is cut alike and
        // looked up again, as it may now match a kept one.
        std::unordered_map<long long, int> coarser;
        for (const auto &[kept, count] : distinct_)
            coarser[floorDivided(kept, 10)] += count;
        distinct_.swap(coarser);
        value = floorDivided(value, 10);
        --range_.decimals;
        // The dropped digits are gone, so valueOf must not go back to more places.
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

void Tally::keepAmongLast(long long value, int times)
{
    for (int time = 0; time < times; ++time) {
        if (kept_.size() < last_) {
            kept_.push_back(value);
            continue;
        }
        // Once full, kept_ is a ring with its oldest value at keptAt_. With last_ at 3 and 5, 7, 9
        // kept, a new 4 takes 5 out of the counts, replaces it and moves keptAt_ to 1. last_ must
        // be at least 1.
        countOut(kept_[keptAt_]);
        kept_[keptAt_] = value;
        keptAt_ = (keptAt_ + 1) % last_;
    }
}

void Tally::countOut(long long value)
{
    if (range_.shows(value))
        --counts_[binOf(value)];
    else if (value == 0 && range_.zeroLeftOut)
        --zeros_;
    else if (value < range_.lowest)
        --below_;
    else
        --above_;
}

// Call once, after counting: the bar below goes in at the front and moves every bin's count up one
// place. The flags are given by the caller, so a tally with nothing outside still gets a bar of 0
// where another needs one.
void Tally::addOutsideBars(bool below, bool above)
{
    if (range_.outside != Outside::show)
        return;
    range_.belowBar = below;
    range_.aboveBar = above;
    if (range_.belowBar)
        counts_.insert(counts_.begin(), below_);
    if (range_.aboveBar)
        counts_.push_back(above_);
}

void Tally::keepDistinctAt(int places)
{
    if (places == range_.decimals)
        return;
    std::unordered_map<long long, int> rescaled;
    if (places > range_.decimals) {
        const long long factor = powerOfTen(places - range_.decimals);
        for (const auto &[value, count] : distinct_)
            rescaled.emplace(value * factor, count);
        range_.countAt(places);
    } else {
        const long long factor = powerOfTen(range_.decimals - places);
        for (const auto &[value, count] : distinct_)
            rescaled[floorDivided(value, factor)] += count;
        // A given width is in units of the last place, so it shrinks with the keys: 50 at 2 places
        // is 5 at 1.
        if (range_.widthGiven)
            range_.binWidth /= factor;
        range_.decimals = places;
        range_.finerDigits = true;
    }
    distinct_.swap(rescaled);
    mostPlaces_ = std::min(mostPlaces_, places);
}

// The kept keys must already be at range's decimal places and within its ends, since binOf's
// result is used as an index unchecked.
void Tally::countDistinctIn(const ValueRange &range)
{
    range_ = range;
    range_.automatic = false;
    range_.fromData = true;
    counts_.assign(std::size_t(range_.bins()), 0);
    for (const auto &[value, count] : distinct_)
        counts_[std::size_t(range_.binOf(value))] += count;
    distinct_.clear();
}

// Needs at least one tally: the first one's mode stands for all, and its range is the starting
// point.
std::string Tally::settleTogether(const std::vector<Tally *> &tallies, const BarRoom &room)
{
    if (!tallies[0]->range_.automatic) {
        bool below = false, above = false;
        for (const Tally *tally : tallies) {
            below = below || tally->below_ > 0;
            above = above || tally->above_ > 0;
        }
        for (Tally *tally : tallies)
            tally->addOutsideBars(below, above);
        return "";
    }
    // At the places the finest values need, unless a set keeps fewer.
    int places = 0, mostPlaces = mostDecimals;
    for (const Tally *tally : tallies) {
        places = std::max(places, tally->range_.decimals);
        mostPlaces = std::min(mostPlaces, tally->mostPlaces_);
    }
    // With sets at 3 and 1 places, the second unable to keep more than 1, all are counted at 1.
    places = std::min(places, mostPlaces);
    // No value at all: the usual values, each counted 0 times.
    ValueRange range = tallies[0]->range_;
    bool any = false;
    for (Tally *tally : tallies) {
        // Comes before the ends are compared, as keys at different places are in different units.
        tally->keepDistinctAt(places);
        range.fractional = range.fractional || tally->range_.fractional;
        range.finerDigits = range.finerDigits || tally->range_.finerDigits;
        for (const auto &entry : tally->distinct_) {
            range.lowest = any ? std::min(range.lowest, entry.first) : entry.first;
            range.highest = any ? std::max(range.highest, entry.first) : entry.first;
            any = true;
        }
    }
    range.decimals = places;
    // Read again because range was copied before keepDistinctAt, which may have changed the
    // width's units.
    range.binWidth = tallies[0]->range_.binWidth;
    std::string refusal = fitBins(range, room);
    // Done before a refusal is returned, so the tallies stop being automatic either way; after a
    // refusal their values are still in distinct_.
    for (Tally *tally : tallies) {
        tally->range_.automatic = false;
        tally->range_.fromData = true;
    }
    if (!refusal.empty())
        return refusal;
    for (Tally *tally : tallies)
        tally->countDistinctIn(range);
    return "";
}

std::string Tally::settle(const BarRoom &room)
{
    return settleTogether({this}, room);
}

// The index returned is the group's place in names_, counts_ and tallies_ alike, so they must grow
// together. A new name past most_ gives -1 and adds nothing.
int TallyGroups::groupNamed(const std::string &name)
{
    for (std::size_t group = 0; group < names_.size(); ++group)
        if (names_[group] == name)
            return int(group);
    if (names_.size() == most_)
        return -1;
    names_.push_back(name);
    counts_.push_back(0);
    tallies_.emplace_back(range_);
    if (summarised_) {
        summaries_.emplace_back();
        // The tally writes through this pointer, so the elements of summaries_ must stay where
        // they are as later groups are added.
        tallies_.back().summariseInto(&summaries_.back());
    }
    return int(names_.size() - 1);
}

std::vector<int> TallyGroups::groupsInOrder() const
{
    std::vector<int> order(names_.size());
    for (std::size_t group = 0; group < order.size(); ++group)
        order[group] = int(group);
    // Rows with no group's name last.
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const std::string &first = names_[std::size_t(a)], &second = names_[std::size_t(b)];
        // When just one name is empty, the other goes first: the names "", "b", "a" give the order
        // 2, 1, 0.
        return first.empty() != second.empty() ? second.empty() : first < second;
    });
    return order;
}
