// The stages of the program that cross units. Throughout the program a
// function that decides returns its decision with the reason in words ("" or
// a refusal, alone or in a result), and its caller tells the user.
#ifndef HISTOGRAM_H
#define HISTOGRAM_H

#include "value_range.h"

class Tally;

const char chartTitle[] = "Histogram";  // the chart window's title and heading unless another is given

// Whether the chart can show that many bars with every bar's label, of up
// to labelCharacters characters, readable and clear of the others.
bool barsFit(int bars, int labelCharacters);

// The chart's room for bars: 25 side by side at the most.
const BarRoom chartRoom{25, barsFit};

// The caption of the chart's value axis unless the data names its values.
const char valueCaption[] = "Data";

// How a run's report is made.
struct ReportRules {
    // No option shapes the data: the table and the mode lines are exactly
    // the classic ones. Else the table fits 80 columns, and a run that
    // counted nothing has no mode.
    bool classic = true;
    const char *caption = valueCaption;  // what the chart's value axis is captioned
};

// The run's stages once the data is counted: prints the table of the values
// counted in frequency (count of them in all), draws the chart (titled
// title) and prints the mode. Zeros left out
// and a mode tied with other bins get a notice that names the data as
// about does (file "x.txt").
void mode(const Tally &frequency, int count, const char *about, const char *title = chartTitle,
          const ReportRules &rules = ReportRules());

// Draws counts[0..n-1] as a bar chart in a new window titled title, bar i
// labelled as range labels it: i+1 for the usual values 1 to 9; the value
// axis captioned caption.
void histogram(int n, const int *counts, const char *title = chartTitle, const ValueRange &range = ValueRange(),
               const char *caption = valueCaption);

#endif
