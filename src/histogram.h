// The three stages of the program that cross units.
#ifndef HISTOGRAM_H
#define HISTOGRAM_H

const int binCount = 9;  // the values 1 to 9 are reported

const char chartTitle[] = "Histogram";  // the chart window's title and heading

// Tallies the values into frequency[0..9], which the caller has set to 0,
// prints the table, draws the chart and prints the mode. Zeros, which are
// counted but shown nowhere, get a notice naming the data by shownName.
void mode(int *frequency, const int *values, int count, const char *shownName);

// Draws counts[0..n-1] as a bar chart in a new window, bar i labelled i+1.
void histogram(int n, const int *counts);

#endif
