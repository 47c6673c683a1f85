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

// The fixed places of the window's chart.
namespace chartGeometry {
const int windowWidth = 640, windowHeight = 480;
const int frameTop = 30, frameBottom = 450;
const int axisX = 60, axisY = 420;   // the vertical and the horizontal axis
const int axisTop = 60, axisEnd = 560;
const int baseLine = 419;            // every bar's bottom edge
const int plotTop = 72;              // nothing of the bars reaches above it: the arrowhead is there
const int roomLeft = 62, roomRight = 552;  // for the bars, their depth included
const int captionLeft = 565, captionTop = 405;  // the value axis's caption, right of its arrowhead
// The value axis's arrowhead, its width of line included.
const int arrowheadLeft = axisEnd - 11, arrowheadTop = axisY - 11, arrowheadBottom = axisY + 11;
// The count axis's arrowhead reaches down to here.
const int countArrowheadBottom = axisTop + 11;
}  // namespace chartGeometry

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

struct ChartLayout {
    bool fits = true;  // every value label stands apart under its bar
    int depth = 0;     // of the 3-D bars
    std::vector<BarPlace> bars;
    std::vector<TextPlace> counts, values;
    std::vector<Tick> ticks;
};

// The chart of counts, bar i labelled labels[i].
ChartLayout layoutChart(const std::vector<int> &counts, const std::vector<std::string> &labels, ChartStyle style,
                        const TextMeasure &measure);

// The most bars a chart holds: with upright count labels, each still in a
// column of its own.
const int mostChartBars = 40;

#endif
