// The bar chart of the frequencies, in a window of its own.
#include "histogram.h"

#include "escape.h"
#include "graphics.h"
#include "utf8.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace chartGeometry;

// The classic chart: up to nine bars stand where they always have when
// their labels fit there.
const int usualBars = 9;
const int usualPitch = 45;
const int usualFirstLeft = 110, usualWidth = usualPitch - 15, usualDepth = 10;

// A text as drawn in the current text style within room pixels: as it
// is, or shortened by whole characters with "..." when it would not fit.
std::string fittedText(const std::string &text, int room)
{
    if (textwidth(text.c_str()) <= room)
        return text;
    std::string fitting = "...";
    for (int characters = 1;; ++characters) {
        std::string longer = text.substr(0, std::size_t(utf8Prefix(text.c_str(), characters))) + "...";
        if (longer == fitting || textwidth(longer.c_str()) > room)
            return fitting;
        fitting = longer;
    }
}

// Bar heights of the classic chart: 12 pixels a count while the tallest
// fits within tallest pixels; else the tallest gets that many and the
// others their share, at least 4 when not 0 so that their fill shows.
std::vector<long long> barHeights(int n, const int *counts, long long tallest)
{
    const int pixelsPerCount = 12;
    int largest = 0;
    for (int i = 0; i < n; ++i)
        largest = std::max(largest, counts[i]);
    std::vector<long long> heights(std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        heights[std::size_t(i)] = (long long)pixelsPerCount * counts[i];
        if ((long long)pixelsPerCount * largest > tallest && counts[i] > 0)
            heights[std::size_t(i)] = std::max(4LL, ((long long)counts[i] * tallest + largest / 2) / largest);
    }
    return heights;
}

// Wide arithmetic: a negative count gives its true top, far off the
// picture if need be, where the drawing calls clip it.
int topOf(long long height)
{
    const long long farOff = 1000000000;
    return int(std::clamp(baseLine - height, -farOff, farOff));
}

std::string countText(int count, const char *format)
{
    char text[16];
    std::snprintf(text, sizeof text, format, count);
    return text;
}

// Whether the classic chart holds these bars: nine or fewer whose labels
// all fit in the usual size where they always stand, the count's at (+10,
// -31) from the bar's top left, the value's at (+4, 424).
bool usualLabelsFit(int n, const int *counts, const ValueRange &range)
{
    if (n > usualBars)
        return false;
    const int room = usualPitch - 4;
    for (int i = 0; i < n; ++i) {
        char label[64];
        std::snprintf(label, sizeof label, "%2s", range.binLabel(i).c_str());
        if (textwidth(countText(counts[i], "%2d").c_str()) > room || textwidth(label) > room)
            return false;
    }
    return true;
}

// The colours of a style: its background, its frame, its text and its
// count axis's lines and numbers.
struct Palette {
    int background, frame, text, grid, tickText;
};

Palette paletteOf(ChartStyle style)
{
    return style == ChartStyle::report ? Palette{WHITE, BLACK, BLACK, LIGHTGRAY, DARKGRAY}
                                       : Palette{BLACK, YELLOW, WHITE, DARKGRAY, LIGHTGRAY};
}

// A bar's colour on a screen: the colours that show on black, in the usual
// order; and its count's, the same hue in a tone that reads on black.
int barColor(int bar)
{
    return 1 + bar % 15;
}

int countColor(int bar)
{
    const int color = barColor(bar);
    // Light blue and the dark colours' light tones read too faintly on black.
    if (color == DARKGRAY)
        return LIGHTGRAY;
    if (color == BLUE || color == LIGHTBLUE)
        return WHITE;
    return color < DARKGRAY ? color + 8 : color;
}

// A data set's colour, in the order of a plotting library's: blue, orange,
// green, red, purple, brown, cyan, grey; on black in their light tones.
int setColor(int set, ChartStyle style)
{
    const int onWhite[] = {BLUE, BROWN, GREEN, RED, MAGENTA, DARKGRAY, CYAN, LIGHTBLUE};
    const int onBlack[] = {LIGHTBLUE, YELLOW, LIGHTGREEN, LIGHTRED, LIGHTMAGENTA, BROWN, LIGHTCYAN, LIGHTGRAY};
    return (style == ChartStyle::report ? onWhite : onBlack)[set % 8];
}

// The data sets' legend in one row between the frame's top and the count
// axis's arrowhead, right-aligned: a box of each set's colour and its name,
// each name shortened with "..." to its share of the row.
void drawLegend(const std::vector<std::string> &names, ChartStyle style, int textColor)
{
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    const int box = 10, gap = 6, left = 100, right = windowWidth - 8;
    const int share = (right - left) / int(names.size()) - box - 2 * gap;
    std::vector<std::string> shown;
    int width = 0;
    for (const std::string &name : names) {
        shown.push_back(fittedText(name, share));
        width += box + gap + textwidth(shown.back().c_str()) + gap;
    }
    int x = right - width + gap;
    const int top = frameTop + 10;
    for (std::size_t set = 0; set < names.size(); ++set) {
        setfillstyle(SOLID_FILL, setColor(int(set), style));
        bar(x, top + 1, x + box - 1, top + box);
        setcolor(textColor);
        outtextxy(x + box + gap / 2, top - 1, shown[set].c_str());
        x += box + gap + textwidth(shown[set].c_str()) + gap;
    }
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
}

// The value axis's caption right of its arrowhead, in the usual size when
// it fits before the window's edge, else in the smaller one: on two lines
// when it does not fit one and has a blank where the first line fits, and
// shortened by whole characters with "..." where it still does not.
void drawValueCaption(const char *caption)
{
    const std::string shown = escaped(caption);
    const int room = windowWidth - 3 - captionLeft;
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    if (textwidth(shown.c_str()) > room)
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    std::string::size_type cut = textwidth(shown.c_str()) > room ? shown.rfind(' ') : std::string::npos;
    while (cut != std::string::npos && cut > 0 && textwidth(shown.substr(0, cut).c_str()) > room)
        cut = shown.rfind(' ', cut - 1);
    if (cut == std::string::npos || cut == 0) {
        outtextxy(captionLeft, captionTop, fittedText(shown, room).c_str());
    } else {
        // Two lines of the smaller size, centred where one would stand.
        const int line = lineHeightOf(1), top = captionTop - line / 2;
        outtextxy(captionLeft, top, shown.substr(0, cut).c_str());
        outtextxy(captionLeft, top + line, fittedText(shown.substr(cut + 1), room).c_str());
    }
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
}

// The count axis's caption above its arrowhead: "#" where it has always
// stood, another one from the frame's left, within the title's half.
void drawCountCaption(const char *caption)
{
    const std::string shown = escaped(caption);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    if (shown == countCaption) {
        outtextxy(55, 35, countCaption);
        return;
    }
    const int room = windowWidth / 2 - 10;
    if (textwidth(shown.c_str()) > room)
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    outtextxy(8, 35, fittedText(shown, room).c_str());
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
}

// Under a first or last bar that stands for fewer values than the others,
// below the frame: how many it stands for, so that its shorter bar is not
// read as a dip. One line for both, between them, or a line each under its
// bar where one line would not fit; centreOf(bar) is a bar's centre.
template <class CentreOf>
void markNarrowerBars(const ValueRange &range, CentreOf centreOf)
{
    const ValueRange::Bars narrower = range.narrowerBars();
    if (narrower.count == 0)
        return;
    std::string parts[2];
    for (int which = 0; which < narrower.count; ++which) {
        const int bar = narrower.bar[which], bin = bar - range.belowBar;
        parts[which] = range.binLabel(bar) + ": " + range.binWidthText(bin) + " wide, ";
    }
    const std::string others = "the others " + range.valueText(range.binWidth);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    auto centredAt = [](const std::string &note, int centre, int top) {
        const int noteWidth = textwidth(note.c_str());
        outtextxy(std::clamp(centre - noteWidth / 2, 3, windowWidth - 3 - noteWidth), top, note.c_str());
    };
    const std::string oneLine = parts[0] + parts[1] + others;
    if (narrower.count == 1 || textwidth(oneLine.c_str()) <= windowWidth - 6) {
        centredAt(oneLine, (centreOf(narrower.bar[0]) + centreOf(narrower.bar[narrower.count - 1])) / 2, 454);
        return;
    }
    for (int which = 0; which < 2; ++which)
        centredAt(parts[which] + others, centreOf(narrower.bar[which]), frameBottom + 2 + which * (lineHeightOf(1) + 1));
}

// The frame, the title, the axes with their arrowheads and captions.
void drawFrameAndAxes(const std::string &shownTitle, const ChartOptions &options, const Palette &colors)
{
    setcolor(colors.frame);
    rectangle(0, frameTop, windowWidth - 1, frameBottom);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    setcolor(colors.text);
    // The usual title where it has always stood; another one centred.
    if (shownTitle == chartTitle) {
        outtextxy(275, 0, chartTitle);
    } else {
        // Between the frame's corners.
        const std::string heading = fittedText(shownTitle, windowWidth);
        outtextxy((windowWidth - textwidth(heading.c_str())) / 2, 0, heading.c_str());
    }

    setlinestyle(SOLID_LINE, 0, 2);
    line(axisX, axisY, axisX, axisTop);
    line(axisX, axisY, axisEnd, axisY);
    line(axisX - 10, axisTop + 10, axisX, axisTop);
    line(axisX + 10, axisTop + 10, axisX, axisTop);
    line(axisEnd - 10, axisY - 10, axisEnd, axisY);
    line(axisEnd - 10, axisY + 10, axisEnd, axisY);
    drawCountCaption(options.countAxis);
    drawValueCaption(options.valueAxis);
}

// The classic chart's bars, where they have always stood.
void drawUsualBars(int n, const int *counts, const ValueRange &range)
{
    // Up to 29 the counts are drawn 12 pixels each; a larger count would
    // reach past the frame, so then the tallest bar gets 348 pixels.
    const std::vector<long long> heights = barHeights(n, counts, 348);
    for (int i = 0; i < n; ++i) {
        int left = usualFirstLeft + usualPitch * i;
        int barTop = topOf(heights[std::size_t(i)]);
        char label[64];

        setfillstyle(INTERLEAVE_FILL, i + 1);
        bar3d(left, barTop, left + usualWidth, baseLine, usualDepth, 2);

        setcolor(i + 1);
        outtextxy(left + 10, barTop - 31, countText(counts[i], "%2d").c_str());

        setcolor(WHITE);
        std::snprintf(label, sizeof label, "%2s", range.binLabel(i).c_str());
        outtextxy(left + 4, baseLine + 5, label);
    }
    markNarrowerBars(range, [](int bar) { return usualFirstLeft + usualPitch * bar + usualWidth / 2; });
}

}  // namespace

BinEdges binEdgesOf(const ValueRange &range)
{
    BinEdges edges;
    edges.first = range.binsFrom;
    edges.width = range.binWidth;
    edges.decimals = range.decimals;
    edges.barsBefore = range.belowBar;
    edges.bins = range.bins();
    // A range given holds no value past its ends, however its bins are cut.
    edges.from = range.endsCut ? range.lowest : range.binsFrom;
    edges.to = range.fromData ? range.binsFrom + range.binWidth * range.bins() : range.highest;
    edges.axisPreferred = range.edgeLabels();
    edges.list = range.breaks;
    return edges;
}

namespace {

// Text measured as the chart draws it.
int measured(const std::string &text, int charSize)
{
    return measuretext(SANS_SERIF_FONT, charSize, text.c_str());
}

void drawText(const TextPlace &place)
{
    settextstyle(SANS_SERIF_FONT, place.upright ? VERT_DIR : HORIZ_DIR, place.charSize);
    outtextxy(place.left, place.top, place.text.c_str());
}

// Bars that share the room between the axes, laid out as layoutChart says,
// with a count axis whose ticks the bars' heights are read against.
void drawLaidOutBars(int n, const int *counts, const ValueRange &range, const ChartOptions &options,
                     const Palette &colors)
{
    const ChartStyle style = options.style;
    const int sets = std::max(1, int(options.setNames.size()));
    std::vector<std::string> labels;
    for (int bar = 0; bar < n; ++bar)
        labels.push_back(range.binLabel(bar));
    const BinEdges edges = binEdgesOf(range);
    CountAxis axis;
    axis.logarithmic = options.logCounts;
    axis.top = options.countTop;
    axis.percent = options.percent;
    const ChartLayout layout =
        layoutChart(std::vector<int>(counts, counts + n * sets), labels, style, measured, &edges, axis, sets);

    // The ticks' faint lines first, so that the bars stand in front of them.
    setlinestyle(SOLID_LINE, 0, 1);
    for (const Tick &tick : layout.ticks) {
        if (tick.value != 0) {
            setcolor(colors.grid);
            line(axisX + 2, tick.y, roomRight, tick.y);
        }
        setcolor(colors.frame == YELLOW ? colors.text : colors.frame);
        line(axisX - 4, tick.y, axisX, tick.y);
        setcolor(colors.tickText);
        drawText(tick.label);
    }

    for (int bar = 0; bar < n * sets; ++bar) {
        const BarPlace &place = layout.bars[std::size_t(bar)];
        // On a logarithmic axis an empty bin, which has no height, has no bar.
        if (options.logCounts && counts[bar] <= 0)
            continue;
        if (sets > 1) {
            // A set's bars flat in its colour, an empty bin's none.
            if (counts[bar] <= 0)
                continue;
            setlinestyle(SOLID_LINE, 0, 1);
            setfillstyle(SOLID_FILL, setColor(bar / n, style));
            setcolor(setColor(bar / n, style));
            bar3d(place.left, place.top, place.right, baseLine, 0, 0);
            continue;
        }
        // Bars that touch are drawn flat, as in a report, in one colour.
        if (style == ChartStyle::report || layout.touching) {
            setlinestyle(SOLID_LINE, 0, 1);
            setfillstyle(SOLID_FILL, LIGHTBLUE);
            setcolor(BLUE);
            bar3d(place.left, place.top, place.right, baseLine, 0, 0);
        } else {
            setlinestyle(SOLID_LINE, 0, 2);
            setfillstyle(INTERLEAVE_FILL, barColor(bar));
            setcolor(WHITE);
            bar3d(place.left, place.top, place.right, baseLine, layout.depth, 2);
        }
    }
    // Each count over its own bar, on the background alone: what a faint
    // line behind it would take from its contrast is cleared first.
    for (int shown = 0; shown < int(layout.counts.size()); ++shown) {
        const TextPlace &label = layout.counts[std::size_t(shown)];
        setfillstyle(SOLID_FILL, colors.background);
        bar(label.left, label.top, label.right, label.bottom);
        setcolor(style == ChartStyle::report ? colors.text : countColor(shown));
        drawText(label);
    }
    setcolor(colors.text);
    for (const TextPlace &label : layout.values)
        drawText(label);
    setlinestyle(SOLID_LINE, 0, 1);
    for (const EdgeTick &tick : layout.edgeTicks) {
        line(tick.x, axisY + 2, tick.x, axisY + 4);
        drawText(tick.label);
    }
    markNarrowerBars(range, [&layout](int bar) {
        return (layout.groups[std::size_t(bar)].left + layout.groups[std::size_t(bar)].right) / 2;
    });
    if (sets > 1)
        drawLegend(options.setNames, style, colors.text);
}

}  // namespace

bool barsFit(const std::vector<std::string> &labels)
{
    const int bars = int(labels.size());
    if (bars > chartRoom.mostBars)
        return false;
    // Bins are chosen before the style is looked at: their labels fit both.
    for (ChartStyle style : {ChartStyle::screen, ChartStyle::report})
        if (!layoutChart(std::vector<int>(std::size_t(bars), 0), labels, style, measured).fits)
            return false;
    return true;
}

void histogram(int n, const int *counts, const char *title, const ValueRange &range, const ChartOptions &options)
{
    const std::string shownTitle = escaped(title);
    initwindow(windowWidth, windowHeight, shownTitle.c_str(), 50, 50, false, true);
    const Palette colors = paletteOf(options.style);
    if (options.style == ChartStyle::report) {
        setfillstyle(SOLID_FILL, colors.background);
        bar(0, 0, windowWidth - 1, windowHeight - 1);
    }
    drawFrameAndAxes(shownTitle, options, colors);
    if (options.classic && options.style == ChartStyle::screen && !options.logCounts && options.setNames.size() <= 1 &&
        options.countTop == 0 && !options.percent && usualLabelsFit(n, counts, range))
        drawUsualBars(n, counts, range);
    else
        drawLaidOutBars(n, counts, range, options, colors);
    // Everything drawn is on its way to the display when this returns.
    waituntilshown();
}
