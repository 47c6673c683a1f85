// The frequency table with its star bars, the chart, and the mode.
#include "histogram.h"

#include "tally.h"

#include "escape.h"
#include "notice.h"
#include "streams.h"
#include "utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every table but the classic one fits this many columns.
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
    // Every bar, those of the values below and above the range among them.
    for (int bar = 0; bar < int(frequency.counts().size()); ++bar) {
        if (frequency.counts()[std::size_t(bar)] != modeCount)
            continue;
        ++ties;
        tied += (tied.empty() ? "" : ", ") + range.binLabel(bar);
    }
    if (ties < 2)
        return;
    std::string::size_type last = tied.rfind(", ");
    tied.replace(last, 2, " and ");
    if (range.binsAreValues())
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

// What stands after the stars of a first or last bin narrower than the
// others, so that its shorter bar is not read as a dip; "" for none. Kept
// without allocating, as the report is printed however short of memory a
// run is.
struct NarrowerNote {
    char text[96] = {};
    NarrowerNote(const ValueRange &range, int bar)
    {
        if (!range.narrowerBars().holds(bar))
            return;
        const int bin = bar - range.belowBar;
        std::snprintf(text, sizeof text, "  (%s wide, the others %s)", range.binWidthText(bin).c_str(),
                      range.valueText(range.binWidth).c_str());
    }
};

// The characters a heading of the value column shows at the most.
const int longestHeading = 24;

// The characters of a text, each UTF-8 character one.
int charactersOf(const std::string &text)
{
    int characters = 0;
    for (const char *at = text.c_str(); *at; at += std::max(1, utf8Prefix(at, 1)))
        ++characters;
    return characters;
}

// Prints the table: a row per bar with its count and its bar of stars,
// under a heading whose first column is named as the chart's value axis is.
// The classic table gives each value a star; any other fits 80 columns, a
// star then standing for as many values as it takes.
ModeFound printTable(const Tally &frequency, bool classic, const char *valueHeading)
{
    const ValueRange &range = frequency.range();
    const std::vector<int> &counts = frequency.counts();
    const int bins = int(counts.size());

    // The labels stand right-aligned in a column at least as wide as its
    // heading, and as "Data", which the ruler is drawn for.
    const std::string heading = escaped(valueHeading, longestHeading);
    const int headingWidth = charactersOf(heading);
    int labelWidth = std::max(4, headingWidth);
    for (int bin = 0; bin < bins; ++bin)
        labelWidth = std::max(labelWidth, int(range.binLabel(bin).size()));
    const std::string indent(std::size_t(labelWidth - 4), ' ');
    const std::string headingIndent(std::size_t(labelWidth - headingWidth), ' ');
    const int largest = bins ? *std::max_element(counts.begin(), counts.end()) : 0;
    // The counts stand right-aligned in 10 columns, or in as many as keep a
    // blank before the widest of them.
    const int countWidth = std::max(10, int(std::to_string(largest).size()) + 1);
    const std::string countIndent(std::size_t(countWidth - 10), ' ');
    const ValueRange::Bars narrower = range.narrowerBars();
    std::size_t longestNote = 0;
    for (int which = 0; which < narrower.count; ++which)
        longestNote = std::max(longestNote, std::strlen(NarrowerNote(range, narrower.bar[which]).text));
    const int starRoom = lineColumns - (labelWidth + countWidth + 9) - int(longestNote);
    // The classic table's counts are at most its 150 values: one star each.
    const int perStar = classic || largest <= starRoom ? 1 : int((largest - 1LL + starRoom) / starRoom);

    // The heading, and a ruler of star positions, which counts single stars.
    const char headingEnd[] = "  Frequency       Histogram";
    std::printf("%s%s%s%s", heading.c_str(), headingIndent.c_str(), countIndent.c_str(), headingEnd);
    if (perStar == 1) {
        std::printf("\n"
                    "%s%s                                1    1    2    2\n"
                    "%s%s                           5    0    5    0    5\n"
                    "\n",
                    indent.c_str(), countIndent.c_str(), indent.c_str(), countIndent.c_str());
    } else {
        const std::size_t headingColumns = std::size_t(labelWidth) + countIndent.size() + sizeof headingEnd - 1;
        char scale[64];
        std::snprintf(scale, sizeof scale, " (each * stands for %d values)", perStar);
        if (headingColumns + std::strlen(scale) > std::size_t(lineColumns))
            std::snprintf(scale, sizeof scale, " (* = %d values)", perStar);
        std::printf("%s\n\n", scale);
    }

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
        std::fputs(NarrowerNote(range, bin).text, stdout);
        std::putchar('\n');
    }
    return mode;
}

// Says how many values outside the range were left out of the bars.
void printDropped(const Tally &frequency)
{
    const ValueRange &range = frequency.range();
    if (range.outside != Outside::drop || (frequency.below() == 0 && frequency.above() == 0))
        return;
    const int below = frequency.below(), above = frequency.above();
    const int first = below ? below : above;
    std::printf("%d value%s %s %s", first, first == 1 ? "" : "s", below ? "below" : "above",
                range.valueText(below ? range.lowest : range.highest).c_str());
    if (below && above)
        std::printf(" and %d above %s", above, range.valueText(range.highest).c_str());
    std::printf(" %s not shown.\n", below + above == 1 ? "is" : "are");
}

// Prints the values' figures in one line of labelled ones, as a script
// takes them, and says what they are of where the table shows less.
void printFigures(const Tally &frequency)
{
    const Summary::Figures figures = frequency.summary()->figures();
    std::printf("N=%lld", figures.values);
    if (figures.values > 0)
        std::printf("  min=%s  p25=%s  median=%s  p75=%s  p90=%s  p99=%s  max=%s  mean=%s  sd=%s",
                    figures.min.c_str(), figures.p25.c_str(), figures.median.c_str(), figures.p75.c_str(),
                    figures.p90.c_str(), figures.p99.c_str(), figures.max.c_str(), figures.mean.c_str(),
                    figures.sd.c_str());
    std::printf("\n");
    if (figures.cells == Summary::Cells::tooManyValues)
        std::printf("Over %zu different values: each is kept as the cell %s wide that holds it, and each "
                    "figure is the interval known to hold it.\n",
                    Summary::mostDistinct, figures.cellWidth.c_str());
    else if (figures.cells == Summary::Cells::tooManyPlaces)
        std::printf("A value has more than %d decimal places: each is kept as the cell %s wide that holds it, "
                    "and each figure is the interval known to hold it.\n",
                    mostDecimals, figures.cellWidth.c_str());
    const ValueRange &range = frequency.range();
    const long long outside = (long long)frequency.below() + frequency.above();
    if (outside > 0)
        std::printf("The figures are of every value read, the %lld outside %s to %s among them.\n", outside,
                    range.valueText(range.lowest).c_str(), range.valueText(range.highest).c_str());
    else if (frequency.zeros() > 0)
        std::printf("The figures are of every value read, the %d zero%s left out among them.\n",
                    frequency.zeros(), frequency.zeros() == 1 ? "" : "s");
}

}  // namespace

void mode(const Tally &frequency, int count, const char *about, const char *title, const ReportRules &rules)
{
    const ValueRange &range = frequency.range();
    // A file full of zeros would otherwise look nearly empty without a word.
    if (frequency.zeros() > 0)
        notice("%s: %d of its %d value%s %s 0, which the table and the chart leave out", about, frequency.zeros(),
               count, count == 1 ? "" : "s", frequency.zeros() == 1 ? "is" : "are");
    ModeFound found = printTable(frequency, rules.classic, rules.chart.valueAxis);
    printDropped(frequency);
    if (frequency.summary())
        printFigures(frequency);
    // The whole table is on the console before the window opens.
    flushStandardOutput();

    histogram(int(frequency.counts().size()), frequency.counts().data(), title, range, rules.chart);

    std::printf("The mode is the most frequent value.\n");
    // Nothing counted: the classic report gives the mode 0, occurring 0 times.
    if (found.bin < 0 && !rules.classic)
        std::printf("For this run there is no mode: no value was counted.\n");
    else
        std::printf("For this run the mode is %s which occurred %d times.\n",
                    found.bin < 0 ? "0" : range.binLabel(found.bin).c_str(), found.count);
    flushStandardOutput();
    tellTies(frequency, found.count, about);
}
