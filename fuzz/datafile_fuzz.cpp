// Arbitrary bytes as a data file, read in the usual values, in a range of
// its own (its values outside refused, dropped or shown) and in the data's
// own range, as values or as a spreadsheet's column: the reader must
// either count values the range takes, as many as it says, or say why not,
// and say the same when the file comes in blocks of a few bytes.
#include "datafile.h"
#include "histogram.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <numeric>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::FILE *file = size ? fmemopen(const_cast<std::uint8_t *>(data), size, "r") : std::fopen("/dev/null", "r");
    if (!file)
        return 0;
    // Odd sizes are read as files without a count line; the size picks the range.
    ValueRange range;
    ReadRules rules;
    rules.countLine = size % 2 ? CountLine::none : CountLine::first;
    // Some sizes read a spreadsheet's column, by its number or by its name.
    if (size % 5 == 4)
        rules.column = size % 2 ? "2" : "Mark";
    // Some keep the values outside a range given apart.
    if (size % 7 == 3)
        range.outside = size % 2 ? Outside::drop : Outside::show;
    if (size % 3 == 1 && (parseRange("-7:30", range) != "" || fitBins(range, chartRoom) != ""))
        std::abort();
    if (size % 3 == 2 && parseRange("auto", range) != "")
        std::abort();
    if (size % 3 != 0)
        rules.mostValues = INT_MAX;
    Tally tally(range);
    DataRead read = readData(file, "File \"fuzz.txt\"", rules, tally);
    std::fclose(file);

    // Read again in blocks of a few bytes, so that every piece may fall
    // across a block's edge: the same answer and the same counts.
    std::FILE *again = size ? fmemopen(const_cast<std::uint8_t *>(data), size, "r") : std::fopen("/dev/null", "r");
    if (!again)
        return 0;
    Tally piecewise(range);
    ReadRules small = rules;
    small.blockBytes = 1 + size % 7;
    DataRead readPiecewise = readData(again, "File \"fuzz.txt\"", small, piecewise);
    std::fclose(again);
    if (readPiecewise.refusal != read.refusal || readPiecewise.count != read.count ||
        readPiecewise.leftover.kind != read.leftover.kind || readPiecewise.leftover.values != read.leftover.values ||
        piecewise.counts() != tally.counts() || piecewise.zeros() != tally.zeros())
        std::abort();

    if (read.refusal.empty()) {
        if (read.count > rules.mostValues || !tally.settle(chartRoom).empty())
            std::abort();
        const bool dropped = tally.range().outside == Outside::drop;
        long long counted = std::accumulate(tally.counts().begin(), tally.counts().end(), 0LL) + tally.zeros() +
                            (dropped ? tally.below() + tally.above() : 0);
        if (int(tally.counts().size()) != tally.range().bars() || counted != std::max(read.count, 0))
            std::abort();
        if (read.leftover.kind == Leftover::moreValues && read.leftover.values <= 0)
            std::abort();
    } else if (read.refusal.compare(0, 15, "File \"fuzz.txt\"") != 0) {
        std::abort();
    }
    return 0;
}
