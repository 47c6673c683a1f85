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
    const ChartGeometry g;
    const long long farOff = 1000000000;
    return int(std::clamp(g.baseLine - height, -farOff, farOff));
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
void drawLegend(const std::vector<std::string> &names, ChartStyle style, int textColor, const ChartGeometry &g)
{
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    const int box = 10, gap = 6, left = 100, right = g.windowWidth - 8;
    const int share = (right - left) / int(names.size()) - box - 2 * gap;
    std::vector<std::string> shown;
    int width = 0;
    for (const std::string &name : names) {
        shown.push_back(fittedText(name, share));
        width += box + gap + textwidth(shown.back().c_str()) + gap;
    }
    int x = right - width + gap;
    const int top = g.frameTop + 10;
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
void drawValueCaption(const char *caption, const ChartGeometry &g)
{
    const std::string shown = escaped(caption);
    const int room = g.windowWidth - 3 - g.captionLeft;
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    if (textwidth(shown.c_str()) > room)
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    std::string::size_type cut = textwidth(shown.c_str()) > room ? shown.rfind(' ') : std::string::npos;
    while (cut != std::string::npos && cut > 0 && textwidth(shown.substr(0, cut).c_str()) > room)
        cut = shown.rfind(' ', cut - 1);
    if (cut == std::string::npos || cut == 0) {
        outtextxy(g.captionLeft, g.captionTop, fittedText(shown, room).c_str());
    } else {
        // Two lines of the smaller size, centred where one would stand.
        const int line = lineHeightOf(1), top = g.captionTop - line / 2;
        outtextxy(g.captionLeft, top, shown.substr(0, cut).c_str());
        outtextxy(g.captionLeft, top + line, fittedText(shown.substr(cut + 1), room).c_str());
    }
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
}

// The count axis's caption above its arrowhead: "#" where it has always
// stood, another one from the frame's left, within the title's half.
void drawCountCaption(const char *caption, const ChartGeometry &g)
{
    const std::string shown = escaped(caption);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    if (shown == countCaption) {
        outtextxy(55, 35, countCaption);
        return;
    }
    const int room = g.windowWidth / 2 - 10;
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
void markNarrowerBars(const ValueRange &range, CentreOf centreOf, const ChartGeometry &g)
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
    auto centredAt = [&g](const std::string &note, int centre, int top) {
        const int noteWidth = textwidth(note.c_str());
        outtextxy(std::clamp(centre - noteWidth / 2, 3, g.windowWidth - 3 - noteWidth), top, note.c_str());
    };
    const std::string oneLine = parts[0] + parts[1] + others;
    if (narrower.count == 1 || textwidth(oneLine.c_str()) <= g.windowWidth - 6) {
        centredAt(oneLine, (centreOf(narrower.bar[0]) + centreOf(narrower.bar[narrower.count - 1])) / 2,
                  g.frameBottom + 4);
        return;
    }
    for (int which = 0; which < 2; ++which)
        centredAt(parts[which] + others, centreOf(narrower.bar[which]), g.frameBottom + 2 + which * (lineHeightOf(1) + 1));
}

// The frame, the title, the axes with their arrowheads and captions.
void drawFrameAndAxes(const std::string &shownTitle, const ChartOptions &options, const Palette &colors,
                      const ChartGeometry &g)
{
    setcolor(colors.frame);
    rectangle(0, g.frameTop, g.windowWidth - 1, g.frameBottom);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    setcolor(colors.text);
    // The usual title where it has always stood; another one centred.
    if (shownTitle == chartTitle && g.windowWidth == ChartGeometry().windowWidth) {
        outtextxy(275, 0, chartTitle);
    } else {
        // Between the frame's corners.
        const std::string heading = fittedText(shownTitle, g.windowWidth);
        outtextxy((g.windowWidth - textwidth(heading.c_str())) / 2, 0, heading.c_str());
    }

    setlinestyle(SOLID_LINE, 0, 2);
    line(g.axisX, g.axisY, g.axisX, g.axisTop);
    line(g.axisX, g.axisY, g.axisEnd, g.axisY);
    line(g.axisX - 10, g.axisTop + 10, g.axisX, g.axisTop);
    line(g.axisX + 10, g.axisTop + 10, g.axisX, g.axisTop);
    line(g.axisEnd - 10, g.axisY - 10, g.axisEnd, g.axisY);
    line(g.axisEnd - 10, g.axisY + 10, g.axisEnd, g.axisY);
    drawCountCaption(options.countAxis, g);
    drawValueCaption(options.valueAxis, g);
}

// The classic chart's bars, where they have always stood.
void drawUsualBars(int n, const int *counts, const ValueRange &range)
{
    const ChartGeometry g;
    // Up to 29 the counts are drawn 12 pixels each; a larger count would
    // reach past the frame, so then the tallest bar gets 348 pixels.
    const std::vector<long long> heights = barHeights(n, counts, 348);
    for (int i = 0; i < n; ++i) {
        int left = usualFirstLeft + usualPitch * i;
        int barTop = topOf(heights[std::size_t(i)]);
        char label[64];

        setfillstyle(INTERLEAVE_FILL, i + 1);
        bar3d(left, barTop, left + usualWidth, g.baseLine, usualDepth, 2);

        setcolor(i + 1);
        outtextxy(left + 10, barTop - 31, countText(counts[i], "%2d").c_str());

        setcolor(WHITE);
        std::snprintf(label, sizeof label, "%2s", range.binLabel(i).c_str());
        outtextxy(left + 4, g.baseLine + 5, label);
    }
    markNarrowerBars(range, [](int bar) { return usualFirstLeft + usualPitch * bar + usualWidth / 2; }, g);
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
                     const Palette &colors, const ChartGeometry &g)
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
        layoutChart(std::vector<int>(counts, counts + n * sets), labels, style, measured, &edges, axis, sets, g);

    // The ticks' faint lines first, so that the bars stand in front of them.
    setlinestyle(SOLID_LINE, 0, 1);
    for (const Tick &tick : layout.ticks) {
        if (tick.value != 0) {
            setcolor(colors.grid);
            line(g.axisX + 2, tick.y, g.roomRight, tick.y);
        }
        setcolor(colors.frame == YELLOW ? colors.text : colors.frame);
        line(g.axisX - 4, tick.y, g.axisX, tick.y);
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
            bar3d(place.left, place.top, place.right, g.baseLine, 0, 0);
            continue;
        }
        // Bars that touch are drawn flat, as in a report, in one colour.
        if (style == ChartStyle::report || layout.touching) {
            setlinestyle(SOLID_LINE, 0, 1);
            setfillstyle(SOLID_FILL, LIGHTBLUE);
            setcolor(BLUE);
            bar3d(place.left, place.top, place.right, g.baseLine, 0, 0);
        } else {
            setlinestyle(SOLID_LINE, 0, 2);
            setfillstyle(INTERLEAVE_FILL, barColor(bar));
            setcolor(WHITE);
            bar3d(place.left, place.top, place.right, g.baseLine, layout.depth, 2);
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
        line(tick.x, g.axisY + 2, tick.x, g.axisY + 4);
        drawText(tick.label);
    }
    markNarrowerBars(range, [&layout](int bar) {
        return (layout.groups[std::size_t(bar)].left + layout.groups[std::size_t(bar)].right) / 2;
    }, g);
    if (sets > 1)
        drawLegend(options.setNames, style, colors.text, g);
}

}  // namespace

bool barsFit(const std::vector<std::string> &labels, const ChartGeometry &geometry)
{
    const int bars = int(labels.size());
    if (bars > geometry.mostBars())
        return false;
    // Bins are chosen before the style is looked at: their labels fit both.
    for (ChartStyle style : {ChartStyle::screen, ChartStyle::report})
        if (!layoutChart(std::vector<int>(std::size_t(bars), 0), labels, style, measured, nullptr, CountAxis(), 1,
                         geometry)
                 .fits)
            return false;
    return true;
}

BarRoom chartRoomFor(const ChartGeometry &geometry)
{
    return {geometry.mostBars(), mostLabelledBars, 25,
            [geometry](const std::vector<std::string> &labels) { return barsFit(labels, geometry); }};
}

void histogram(int n, const int *counts, const char *title, const ValueRange &range, const ChartOptions &options)
{
    const std::string shownTitle = escaped(title);
    const ChartGeometry g = ChartGeometry::ofSize(options.width, options.height);
    if (!options.redraw)
        initwindow(g.windowWidth, g.windowHeight, shownTitle.c_str(), 50, 50, false, true);
    // Drawn again on the page not shown, then shown whole: the display sees
    // the new chart, never one half drawn.
    if (options.redraw)
        setactivepage(options.page);
    const Palette colors = paletteOf(options.style);
    if (options.style == ChartStyle::report || options.redraw) {
        setfillstyle(SOLID_FILL, colors.background);
        bar(0, 0, g.windowWidth - 1, g.windowHeight - 1);
    }
    drawFrameAndAxes(shownTitle, options, colors, g);
    const bool usualSize = options.width == ChartGeometry().windowWidth && options.height == ChartGeometry().windowHeight;
    if (options.classic && options.style == ChartStyle::screen && !options.logCounts && options.setNames.size() <= 1 &&
        options.countTop == 0 && !options.percent && usualSize && usualLabelsFit(n, counts, range))
        drawUsualBars(n, counts, range);
    else
        drawLaidOutBars(n, counts, range, options, colors, g);
    if (options.redraw)
        setvisualpage(options.page);
    // Everything drawn is on its way to the display when this returns.
    waituntilshown();
}
