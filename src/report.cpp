// The frequency table with its star bars, the chart, and the mode.
#include "histogram.h"

#include "comparison.h"
#include "tally.h"

#include "escape.h"
#include "notice.h"
#include "streams.h"
#include "utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>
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

// Prints the table: a row per bar with its count in each data set and the
// first one's bar of stars, under a heading whose first column is named as
// the chart's value axis is (and, for several sets, a column each named as
// its set). The classic table gives each value a star; any other fits 80
// columns, a star then standing for as many values as it takes.
std::vector<ModeFound> printTable(std::FILE *out, const std::vector<DataSet> &sets, bool classic,
                                  const char *valueHeading)
{
    const Tally &first = *sets[0].frequency;
    const ValueRange &range = first.range();
    const std::vector<int> &counts = first.counts();
    const int bins = int(counts.size());
    const bool several = sets.size() > 1;

    // The labels stand right-aligned in a column at least as wide as its
    // heading, and as "Data", which the ruler is drawn for.
    const std::string heading = escaped(valueHeading, longestHeading);
    const int headingWidth = charactersOf(heading);
    int labelWidth = std::max(4, headingWidth);
    for (int bin = 0; bin < bins; ++bin)
        labelWidth = std::max(labelWidth, int(range.binLabel(bin).size()));
    const std::string indent(std::size_t(labelWidth - 4), ' ');
    const std::string headingIndent(std::size_t(labelWidth - headingWidth), ' ');
    // The counts stand right-aligned in 10 columns, or in as many as keep a
    // blank before the widest of them, or, for several sets, before the
    // set's name.
    std::vector<int> countWidths;
    std::vector<std::string> names;
    for (const DataSet &set : sets) {
        const std::vector<int> &setCounts = set.frequency->counts();
        const int largest = setCounts.empty() ? 0 : *std::max_element(setCounts.begin(), setCounts.end());
        names.push_back(several ? escaped(set.name.c_str(), longestHeading) : "");
        countWidths.push_back(std::max({10, int(std::to_string(largest).size()) + 1, charactersOf(names.back()) + 2}));
    }
    int countsWidth = 0;
    for (int width : countWidths)
        countsWidth += width;
    const int largest = bins ? *std::max_element(counts.begin(), counts.end()) : 0;
    const std::string countIndent(std::size_t(countsWidth - 10), ' ');
    const ValueRange::Bars narrower = range.narrowerBars();
    std::size_t longestNote = 0;
    for (int which = 0; which < narrower.count; ++which)
        longestNote = std::max(longestNote, std::strlen(NarrowerNote(range, narrower.bar[which]).text));
    // At least a column of stars, however wide the rest of a row is.
    const int starRoom = std::max(1, lineColumns - (labelWidth + countsWidth + 9) - int(longestNote));
    // The classic table's counts are at most its 150 values: one star each.
    const int perStar = classic || largest <= starRoom ? 1 : int((largest - 1LL + starRoom) / starRoom);

    // The heading, and a ruler of star positions, which counts single stars.
    const char headingEnd[] = "  Frequency       Histogram";
    std::size_t headingColumns = std::size_t(labelWidth) + countIndent.size() + sizeof headingEnd - 1;
    if (!several) {
        std::fprintf(out, "%s%s%s%s", heading.c_str(), headingIndent.c_str(), countIndent.c_str(), headingEnd);
    } else {
        std::fprintf(out, "%s%s", heading.c_str(), headingIndent.c_str());
        for (std::size_t set = 0; set < sets.size(); ++set)
            std::fprintf(out, "%*s%s", countWidths[set] - charactersOf(names[set]), "", names[set].c_str());
        std::fprintf(out, "        Histogram of %s", names[0].c_str());
        headingColumns = std::size_t(labelWidth + countsWidth + 8 + 13 + charactersOf(names[0]));
    }
    if (perStar == 1) {
        std::fprintf(out, "\n"
                    "%s%s                                1    1    2    2\n"
                    "%s%s                           5    0    5    0    5\n"
                    "\n",
                    indent.c_str(), countIndent.c_str(), indent.c_str(), countIndent.c_str());
    } else {
        char scale[64];
        std::snprintf(scale, sizeof scale, " (each * stands for %d values)", perStar);
        if (headingColumns + std::strlen(scale) > std::size_t(lineColumns))
            std::snprintf(scale, sizeof scale, " (* = %d values)", perStar);
        std::fprintf(out, "%s\n\n", scale);
    }

    std::vector<ModeFound> modes(sets.size());
    for (int bin = 0; bin < bins; ++bin) {
        std::fprintf(out, "%*s", labelWidth, range.binLabel(bin).c_str());
        for (std::size_t set = 0; set < sets.size(); ++set) {
            const int frequencyOfBin = sets[set].frequency->counts()[std::size_t(bin)];
            std::fprintf(out, "%*d", countWidths[set], frequencyOfBin);
            if (frequencyOfBin > modes[set].count) {
                modes[set].bin = bin;
                modes[set].count = frequencyOfBin;
            }
        }
        std::fprintf(out, "         ");
        const int frequencyOfBin = counts[std::size_t(bin)];
        // A count above 0 keeps at least one star when they are scaled.
        int stars = frequencyOfBin <= 0 ? 0
                    : perStar == 1      ? frequencyOfBin
                                        : std::max(1, int((frequencyOfBin + perStar / 2LL) / perStar));
        for (int star = 0; star < stars; ++star)
            std::fputc('*', out);
        std::fputs(NarrowerNote(range, bin).text, out);
        std::fputc('\n', out);
    }
    return modes;
}

// Says how many values outside the range were left out of the bars;
// prefix names the data set, when there are several.
void printDropped(std::FILE *out, const Tally &frequency, const std::string &prefix)
{
    const ValueRange &range = frequency.range();
    if (range.outside != Outside::drop || (frequency.below() == 0 && frequency.above() == 0))
        return;
    const int below = frequency.below(), above = frequency.above();
    const int first = below ? below : above;
    std::fprintf(out, "%s%d value%s %s %s", prefix.c_str(), first, first == 1 ? "" : "s", below ? "below" : "above",
                range.valueText(below ? range.lowest : range.highest).c_str());
    if (below && above)
        std::fprintf(out, " and %d above %s", above, range.valueText(range.highest).c_str());
    std::fprintf(out, " %s not shown.\n", below + above == 1 ? "is" : "are");
}

// Prints the values' figures (those of frequency's summary) in one line of
// labelled ones, as a script takes them, and says what they are of where
// the table shows less.
void printFigures(std::FILE *out, const Tally &frequency, const Summary::Figures &figures, const std::string &prefix)
{
    std::fprintf(out, "%sN=%lld", prefix.c_str(), figures.values);
    if (figures.values > 0)
        std::fprintf(out, "  min=%s  p25=%s  median=%s  p75=%s  p90=%s  p99=%s  max=%s  mean=%s  sd=%s",
                    figures.min.c_str(), figures.p25.c_str(), figures.median.c_str(), figures.p75.c_str(),
                    figures.p90.c_str(), figures.p99.c_str(), figures.max.c_str(), figures.mean.c_str(),
                    figures.sd.c_str());
    std::fprintf(out, "\n");
    if (figures.cells == Summary::Cells::tooManyValues)
        std::fprintf(out, "%sOver %zu different values: each is kept as the cell %s wide that holds it, and each "
                    "figure is the interval known to hold it.\n",
                    prefix.c_str(), Summary::mostDistinct, figures.cellWidth.c_str());
    else if (figures.cells == Summary::Cells::tooManyPlaces)
        std::fprintf(out, "%sA value has more than %d decimal places: each is kept as the cell %s wide that holds it, "
                    "and each figure is the interval known to hold it.\n",
                    prefix.c_str(), mostDecimals, figures.cellWidth.c_str());
    const ValueRange &range = frequency.range();
    const long long outside = (long long)frequency.below() + frequency.above();
    if (outside > 0)
        std::fprintf(out, "%sThe figures are of every value read, the %lld outside %s to %s among them.\n",
                    prefix.c_str(), outside,
                    range.valueText(range.lowest).c_str(), range.valueText(range.highest).c_str());
    else if (frequency.zeros() > 0)
        std::fprintf(out, "%sThe figures are of every value read, the %d zero%s left out among them.\n",
                    prefix.c_str(), frequency.zeros(), frequency.zeros() == 1 ? "" : "s");
}

// The sets' counts for the chart, one set after the other, each set's bins
// in order; as shares of the set's bars, in basis points, for a chart in
// per cent. Several sets are named in chart's legend.
std::vector<int> chartCounts(const std::vector<DataSet> &sets, ChartOptions &chart)
{
    std::vector<int> all;
    for (const DataSet &set : sets) {
        const std::vector<int> &counts = set.frequency->counts();
        long long total = 0;
        for (int count : counts)
            total += count;
        for (int count : counts)
            all.push_back(!chart.percent || total == 0 ? count : int((count * 20000LL + total) / (2 * total)));
        if (sets.size() > 1)
            chart.setNames.push_back(set.name);
    }
    return all;
}

// The smallest round number (1, 2 or 5 times a power of ten) from count up.
long long roundTop(long long count)
{
    for (long long power = 1;; power *= 10)
        for (long long multiple : {1, 2, 5})
            if (multiple * power >= count || power > (1LL << 60) / 10)
                return multiple * power;
}

// The lines of a text.
int linesOf(const char *text, std::size_t size)
{
    return int(std::count(text, text + size, '\n'));
}

}  // namespace

void showSoFar(const DataSet &set, const char *title, const ReportRules &rules, LiveScreen &screen)
{
    // At a terminal, the table written over the one shown before, when it
    // fits the terminal's height (a taller one would scroll away); 24 lines
    // where the terminal does not say.
    winsize terminal{};
    if (screen.toTerminal) {
        const int rows = ioctl(STDOUT_FILENO, TIOCGWINSZ, &terminal) == 0 && terminal.ws_row > 0 ? terminal.ws_row : 24;
        char *text = nullptr;
        std::size_t size = 0;
        if (std::FILE *out = open_memstream(&text, &size)) {
            printTable(out, {set}, rules.classic, rules.chart.valueAxis);
            printDropped(out, *set.frequency, "");
            if (set.frequency->summary())
                printFigures(out, *set.frequency, set.frequency->summary()->figures(), "");
            std::fclose(out);
            const int lines = linesOf(text, size);
            if (lines < rows) {
                eraseSoFar(screen);
                std::fwrite(text, 1, size, stdout);
                screen.tableLines = lines;
                flushStandardOutput();
            }
        }
        std::free(text);
    }
    // The chart drawn again in its window, only what changed sent; its count
    // axis grows in round steps, not with every count.
    ChartOptions chart = rules.chart;
    const std::vector<int> counts = chartCounts({set}, chart);
    if (chart.countTop == 0) {
        const int tallest = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
        screen.countTop = std::max(screen.countTop, roundTop(std::max(tallest, 1)));
        chart.countTop = screen.countTop;
    }
    chart.redraw = screen.windowOpen;
    chart.page = screen.page;
    histogram(int(counts.size()), counts.data(), title, set.frequency->range(), chart);
    if (screen.windowOpen)
        screen.page = 1 - screen.page;
    screen.windowOpen = true;
}

void eraseSoFar(LiveScreen &screen)
{
    if (screen.tableLines > 0)
        std::printf("\033[%dF\033[J", screen.tableLines);
    screen.tableLines = 0;
}

void mode(const Tally &frequency, int count, const char *about, const char *title, const ReportRules &rules)
{
    mode(std::vector<DataSet>{{&frequency, count, "", about}}, title, rules);
}

void mode(const std::vector<DataSet> &sets, const char *title, const ReportRules &rules)
{
    const bool several = sets.size() > 1;
    // What starts a data set's own line, when there are several.
    auto prefixOf = [several](const DataSet &set) { return several ? set.name + ": " : std::string(); };
    // A file full of zeros would otherwise look nearly empty without a word.
    for (const DataSet &set : sets) {
        const Tally &frequency = *set.frequency;
        if (frequency.zeros() > 0)
            notice("%s: %d of its %d value%s %s 0, which the table and the chart leave out", set.about.c_str(),
                   frequency.zeros(), set.count, set.count == 1 ? "" : "s", frequency.zeros() == 1 ? "is" : "are");
    }
    const std::vector<ModeFound> found = printTable(stdout, sets, rules.classic, rules.chart.valueAxis);
    for (const DataSet &set : sets)
        printDropped(stdout, *set.frequency, prefixOf(set));
    // Each set's figures, worked out once; each set after the first, its
    // mean against the first one's.
    std::vector<Summary::Figures> figures;
    for (const DataSet &set : sets)
        if (set.frequency->summary()) {
            figures.push_back(set.frequency->summary()->figures());
            printFigures(stdout, *set.frequency, figures.back(), prefixOf(set));
        }
    for (std::size_t set = 1; set < figures.size(); ++set)
        std::printf("%s.\n", meansCompared(figures[0], figures[set], sets[0].name, sets[set].name).c_str());
    // The whole table is on the console before the window opens.
    flushStandardOutput();

    const Tally &first = *sets[0].frequency;
    const ValueRange &range = first.range();
    ChartOptions chart = rules.chart;
    const std::vector<int> all = chartCounts(sets, chart);
    const int tallest = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    if (chart.countTop > 0 && tallest > chart.countTop)
        notice("a bar reaches above the count axis's top, --ymax %s: it is cut there",
               chart.percent ? decimalText(chart.countTop, 2).c_str() : std::to_string(chart.countTop).c_str());
    histogram(int(first.counts().size()), all.data(), title, range, chart);

    std::printf("The mode is the most frequent value.\n");
    for (std::size_t set = 0; set < sets.size(); ++set) {
        const ModeFound &mode = found[set];
        const char *forWhat = several ? sets[set].name.c_str() : "this run";
        // Nothing counted: the classic report gives the mode 0, occurring 0 times.
        if (mode.bin < 0 && !rules.classic)
            std::printf("For %s there is no mode: no value was counted.\n", forWhat);
        else
            std::printf("For %s the mode is %s which occurred %d times.\n", forWhat,
                        mode.bin < 0 ? "0" : range.binLabel(mode.bin).c_str(), mode.count);
    }
    flushStandardOutput();
    for (std::size_t set = 0; set < sets.size(); ++set)
        tellTies(*sets[set].frequency, found[set].count, sets[set].about.c_str());
}
