// The stages of the program that cross units.
#ifndef HISTOGRAM_H
#define HISTOGRAM_H

const int binCount = 9;  // the values 1 to 9 are reported

const char chartTitle[] = "Histogram";  // the chart window's title and heading unless another is given

// Tallies the values into frequency[0..9], which the caller has set to 0,
// prints the table, draws the chart (titled title) and prints the mode.
// Zeros, which are counted but shown nowhere, and a mode tied with other
// values get a notice that names the data as about does (file "x.txt").
void mode(int *frequency, const int *values, int count, const char *about, const char *title = chartTitle);

// Draws counts[0..n-1] as a bar chart in a new window titled title, bar i
// labelled i+1.
void histogram(int n, const int *counts, const char *title = chartTitle);

#endif
