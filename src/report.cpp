// The frequency table with its star bars, the chart, and the mode.
#include "histogram.h"

#include "tally.h"

#include "notice.h"
#include "streams.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Counts up to this many get one star each; a larger one would not fit a
// row as the table was made for, so then a star stands for several.
const int unscaledStars = 150;
const int lineColumns = 80;

// Says which bins share the largest count, when more than one does: the
// mode reported is the first of them.
void tellTies(const Tally &frequency, int modeCount, const char *about)
{
    if (modeCount <= 0)
        return;
    const ValueRange &range = frequency.range();
    std::string tied;
    int ties = 0;
    for (int bin = 0; bin < range.bins(); ++bin) {
        if (frequency.counts()[std::size_t(bin)] != modeCount)
            continue;
        ++ties;
        tied += (tied.empty() ? "" : ", ") + range.binLabel(bin);
    }
    if (ties < 2)
        return;
    std::string::size_type last = tied.rfind(", ");
    tied.replace(last, 2, " and ");
    if (range.binWidth == 1)
        notice("%s: the values %s each occur %d time%s; the smallest is reported as the mode", about, tied.c_str(),
               modeCount, modeCount == 1 ? "" : "s");
    else
        notice("%s: the bins %s each hold %d value%s; the lowest is reported as the mode", about, tied.c_str(),
               modeCount, modeCount == 1 ? "" : "s");
}

// The first bin with the largest count, and that count; -1 and 0 when
// nothing was counted.
struct ModeFound {
    int bin = -1;
    int count = 0;
};

// Prints the table: a row per bin with its count and its bar of stars.
ModeFound printTable(const Tally &frequency)
{
    const ValueRange &range = frequency.range();
    const std::vector<int> &counts = frequency.counts();
    const int bins = int(counts.size());

    // The labels stand right-aligned in a column at least as wide as "Data".
    int labelWidth = 4;
    for (int bin = 0; bin < bins; ++bin)
        labelWidth = std::max(labelWidth, int(range.binLabel(bin).size()));
    const std::string indent(std::size_t(labelWidth - 4), ' ');
    const int largest = bins ? *std::max_element(counts.begin(), counts.end()) : 0;
    // The counts stand right-aligned in 10 columns, or in as many as keep a
    // blank before the widest of them.
    const int countWidth = std::max(10, int(std::to_string(largest).size()) + 1);
    const std::string countIndent(std::size_t(countWidth - 10), ' ');
    const int starRoom = lineColumns - (labelWidth + countWidth + 9);
    const int perStar = largest <= unscaledStars ? 1 : int((largest - 1LL + starRoom) / starRoom);

    std::printf("Data%s%s  Frequency       Histogram", indent.c_str(), countIndent.c_str());
    if (perStar > 1)
        std::printf(" (each * stands for %d values)", perStar);
    std::printf("\n"
                "%s%s                                1    1    2    2\n"
                "%s%s                           5    0    5    0    5\n"
                "\n",
                indent.c_str(), countIndent.c_str(), indent.c_str(), countIndent.c_str());

    ModeFound mode;
    for (int bin = 0; bin < bins; ++bin) {
        const int frequencyOfBin = counts[std::size_t(bin)];
        std::printf("%*s%*d         ", labelWidth, range.binLabel(bin).c_str(), countWidth, frequencyOfBin);
        if (frequencyOfBin > mode.count) {
            mode.bin = bin;
            mode.count = frequencyOfBin;
        }
        // A count above 0 keeps at least one star when they are scaled.
        int stars = frequencyOfBin <= 0 ? 0
                    : perStar == 1      ? frequencyOfBin
                                        : std::max(1, int((frequencyOfBin + perStar / 2LL) / perStar));
        for (int star = 0; star < stars; ++star)
            std::putchar('*');
        std::putchar('\n');
    }
    return mode;
}

}  // namespace

void mode(const Tally &frequency, int count, const char *about, const char *title)
{
    const ValueRange &range = frequency.range();
    // A file full of zeros would otherwise look nearly empty without a word.
    if (frequency.zeros() > 0)
        notice("%s: %d of its %d value%s %s 0, which the table and the chart leave out", about, frequency.zeros(),
               count, count == 1 ? "" : "s", frequency.zeros() == 1 ? "is" : "are");
    ModeFound found = printTable(frequency);
    // The whole table is on the console before the window opens.
    flushStandardOutput();

    histogram(int(frequency.counts().size()), frequency.counts().data(), title, range);

    // Nothing counted: the mode is 0, occurring 0 times.
    std::printf("The mode is the most frequent value.\n"
                "For this run the mode is %s which occurred %d times.\n",
                found.bin < 0 ? "0" : range.binLabel(found.bin).c_str(), found.count);
    flushStandardOutput();
    tellTies(frequency, found.count, about);
}
