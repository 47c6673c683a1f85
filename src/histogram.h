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

// Whether the chart can show bars of these labels, each readable under its
// own bar, measured in the face it is drawn in.
bool barsFit(const std::vector<std::string> &labels);

// Where a range's bins have their edges, for the chart's value axis.
BinEdges binEdgesOf(const ValueRange &range);

// The chart's room for bars: a pixel's column each at the most, as many as
// are each labelled, and 25 when it chooses their width.
const BarRoom chartRoom{mostChartBars, mostLabelledBars, 25, barsFit};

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

// Draws counts[0..n-1] as a bar chart in a new window titled title, bar i
// labelled as range labels it: i+1 for the usual values 1 to 9.
void histogram(int n, const int *counts, const char *title = chartTitle, const ValueRange &range = ValueRange(),
               const ChartOptions &options = ChartOptions());

#endif
