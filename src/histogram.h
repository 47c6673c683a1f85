// The stages of the program that cross units. Throughout the program a
// function that decides returns its decision with the reason in words ("" or
// a refusal, alone or in a result), and its caller tells the user.
#ifndef HISTOGRAM_H
#define HISTOGRAM_H

#include "chart_layout.h"
#include "value_range.h"

#include <string>
#include <vector>

class Tally;

const char chartTitle[] = "Histogram";  // the chart window's title and heading unless another is given

// Whether a chart of a geometry can show bars of these labels, each
// readable under its own bar, measured in the face it is drawn in.
bool barsFit(const std::vector<std::string> &labels, const ChartGeometry &geometry);

// Where a range's bins have their edges, for the chart's value axis.
BinEdges binEdgesOf(const ValueRange &range);

// A chart's room for bars: a pixel's column each at the most, as many as
// are each labelled, and 25 when it chooses their width; chartRoom in the
// usual window.
BarRoom chartRoomFor(const ChartGeometry &geometry);
const BarRoom chartRoom = chartRoomFor(ChartGeometry());

// The captions of the chart's axes unless others are given.
const char valueCaption[] = "Data";
const char countCaption[] = "#";

// How the chart is drawn.
struct ChartOptions {
    // No option shapes the data or the style: the classic chart, its bars
    // where they have always stood, wherever its labels fit there.
    bool classic = true;
    ChartStyle style = ChartStyle::screen;
    const char *valueAxis = valueCaption;  // the captions of the axes
    const char *countAxis = countCaption;
    bool logCounts = false;  // a logarithmic count axis
    int width = 640, height = 480;  // of the window and its pictures, in pixels (a picture's points)
    long long countTop = 0;  // where the count axis ends: 0 at the tallest bar
    // Each set's bars as shares of its values: the counts given are then
    // basis points, hundredths of a per cent.
    bool percent = false;
    // Drawn again over the current window's chart, on page (0 or 1), the
    // one it does not show, which is then shown: only what changed is sent.
    bool redraw = false;
    int page = 1;
    // Data sets compared, for a legend: their bars stand side by side in
    // each bin, a colour each. Empty, or one, for a single set.
    std::vector<std::string> setNames;
};

// How a run's report is made.
struct ReportRules {
    // No option shapes the data: the table and the mode lines are exactly
    // the classic ones. Else the table fits 80 columns, and a run that
    // counted nothing has no mode.
    bool classic = true;
    ChartOptions chart;
};

// The run's stages once the data is counted: prints the table of the values
// counted in frequency (count of them in all), draws the chart (titled
// title) and prints the mode. Zeros left out
// and a mode tied with other bins get a notice that names the data as
// about does (file "x.txt").
void mode(const Tally &frequency, int count, const char *about, const char *title = chartTitle,
          const ReportRules &rules = ReportRules());

// A data set of a run: its counts, the count of its values, its name in
// the table and the legend, and what a notice calls it.
struct DataSet {
    const Tally *frequency;
    int count;
    std::string name, about;
};

// The same for one or more data sets counted in the same bins: a count
// column each in the table, side by side bars in the chart, and the mode
// (and the figures, when asked for) of each.
void mode(const std::vector<DataSet> &sets, const char *title = chartTitle, const ReportRules &rules = ReportRules());

// What a stream's counts so far have shown: the table's lines at the
// terminal, to be written over, the chart's window and its count axis's top.
struct LiveScreen {
    bool toTerminal = false;  // standard output is a terminal: the table is shown as it changes
    int tableLines = 0;
    bool windowOpen = false;
    int page = 1;  // the page the chart is drawn on next, the one not shown
    long long countTop = 0;
};

// Shows a stream's counts so far (set, counted and settled): the table at a
// terminal, written over the one before, and the chart, drawn again in its
// window. Once the stream ends, eraseSoFar takes the table away for the
// report's own.
void showSoFar(const DataSet &set, const char *title, const ReportRules &rules, LiveScreen &screen);
void eraseSoFar(LiveScreen &screen);

// Draws counts[0..n-1] as a bar chart in a new window titled title, bar i
// labelled as range labels it: i+1 for the usual values 1 to 9. With the
// options' setNames, counts holds n for each set, one set after the other.
void histogram(int n, const int *counts, const char *title = chartTitle, const ValueRange &range = ValueRange(),
               const ChartOptions &options = ChartOptions());

#endif
