// The three stages of the program that cross units.
#ifndef HISTOGRAM_H
#define HISTOGRAM_H

const int binCount = 9;  // the values 1 to 9 are reported

const char chartTitle[] = "Histogram";  // the chart window's title and heading

// Reads the data file's values and their count: the file named givenName,
// or, when that is null, the one whose name is asked for; unless noCountLine
// is set, the file starts with the count. Returns true when they can be
// used, after a notice for what of the file is left out; otherwise false
// with the line that says why in refusal, which has room for refusalSize
// bytes (refusalCapacity is enough).
const int refusalCapacity = 8192;
bool readFile(int *count, int *values, const char *givenName, bool noCountLine, char *refusal, int refusalSize);

// Tallies the values into frequency[0..9], which the caller has set to 0,
// prints the table, draws the chart and prints the mode.
void mode(int *frequency, const int *values, int count);

// Draws counts[0..n-1] as a bar chart in a new window, bar i labelled i+1.
void histogram(int n, const int *counts);

#endif
