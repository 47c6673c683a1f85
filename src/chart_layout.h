// Where everything of a chart of bins stands: its bars, their count and
// value labels, the count axis's ticks. Decided before anything is drawn,
// from text measured in the face the chart is drawn in, so that what fits
// is decided once and drawn as decided.
#ifndef CHART_LAYOUT_H
#define CHART_LAYOUT_H

#include <functional>
#include <string>
#include <vector>

// How the chart looks: on a screen (black, a colour a bar, 3-D), or as it
// goes into a report (white, one colour, flat bars that touch).
enum class ChartStyle { screen, report };

// The length in pixels of a text in a character size (1 or 2), as it will be
// drawn.
using TextMeasure = std::function<int(const std::string &text, int charSize)>;

// Where the fixed parts of a chart stand in its window: as in the usual
// 640x480 window, the parts on the right and at the bottom following a
// window of another size.
struct ChartGeometry {
    int windowWidth = 640, windowHeight = 480;
    int frameTop = 30, frameBottom = 450;
    int axisX = 60, axisY = 420;   // the vertical and the horizontal axis
    int axisTop = 60, axisEnd = 560;
    int baseLine = 419;            // every bar's bottom edge
    int plotTop = 72;              // nothing of the bars reaches above it: the arrowhead is there
    int roomLeft = 62, roomRight = 552;  // for the bars, their depth included
    int captionLeft = 565, captionTop = 405;  // the value axis's caption, right of its arrowhead
    // The value axis's arrowhead, its width of line included.
    int arrowheadLeft = 549, arrowheadTop = 409, arrowheadBottom = 431;
    // The count axis's arrowhead reaches down to here.
    int countArrowheadBottom = 71;

    // The places in a window of a size; the usual ones for 640x480.
    static ChartGeometry ofSize(int width, int height);
    // The most bars a chart holds: a pixel's column each.
    int mostBars() const { return roomRight - roomLeft + 1; }
};

// The sizes a chart's window may have, in pixels.
const int smallestChartWidth = 240, smallestChartHeight = 180, largestChartSide = 4096;

// The height of a line of text in a character size, 1 or 2.
int lineHeightOf(int charSize);

// A text's place: its box's corners (inclusive), the top-left one where it
// is drawn from.
struct TextPlace {
    std::string text;
    int left = 0, top = 0, right = 0, bottom = 0;
    int charSize = 2;
    bool upright = false;
};

struct BarPlace {
    int left, right, top;  // the front face; its bottom is the base line
    int cellLeft, cellRight;  // the column that is the bar's alone
};

struct Tick {
    long long value;
    int y;
    TextPlace label;
};

// A mark on the value axis at a bin's edge, with its value.
struct EdgeTick {
    int x;
    TextPlace label;
};

// Where the bins' edges lie, for a value axis: bar barsBefore + i is the
// bin from first + width * i up to the next edge, and the values lie from
// from to to; values are written with the fewest digits at decimals places.
struct BinEdges {
    long long first = 0, width = 1;
    int decimals = 0;
    int barsBefore = 0, bins = 0;
    long long from = 0, to = 0;
    // Bins of unequal widths: every edge, from the lowest up; then first and
    // width are not used.
    std::vector<long long> list;
    // The bins are named by their edges: an axis reads better than their
    // labels anywhere but in one row of the usual size.
    bool axisPreferred = false;
};

struct ChartLayout {
    bool fits = true;  // every value label stands apart under its bar
    int depth = 0;     // of the 3-D bars
    bool touching = false;  // bars a few pixels wide, side by side, flat
    // Every bar: of several data sets, flat, side by side in their bin's
    // group, the first set's bars first.
    std::vector<BarPlace> bars;
    std::vector<BarPlace> groups;  // each bin's place, its bars' together
    std::vector<TextPlace> counts, values;
    std::vector<Tick> ticks;
    // Where the labels do not fit: the value axis's marks at round edges,
    // values left only for bars of their own (the values outside a range).
    std::vector<EdgeTick> edgeTicks;
};

// How the count axis reads: logarithmic, ticked at 1, 10, 100, ...;
// reaching up to top (0: to the tallest bar); the counts shares of a
// hundredth of a per cent (basis points), ticked in per cent.
struct CountAxis {
    bool logarithmic = false;
    long long top = 0;
    bool percent = false;
};

// The chart of counts, bar i labelled labels[i]; when the labels do not
// fit and edges are given, a value axis with marks at round edges instead.
// Of several data sets, counts holds each set's bins in turn, and no bar
// has its count written over it, nor has a share.
ChartLayout layoutChart(const std::vector<int> &counts, const std::vector<std::string> &labels, ChartStyle style,
                        const TextMeasure &measure, const BinEdges *edges = nullptr,
                        const CountAxis &axis = CountAxis(), int sets = 1,
                        const ChartGeometry &geometry = ChartGeometry());

// The most bars the usual chart holds: a pixel's column each.
const int mostChartBars = ChartGeometry().mostBars();
// The most bars labelled each under its own: with upright count labels,
// each still in a column of its own.
const int mostLabelledBars = 40;

#endif
