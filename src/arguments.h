// The command line: its options and their values, read as getopt_long
// reads them, the help, and the one line that says why one is misused.
#ifndef ARGUMENTS_H
#define ARGUMENTS_H

#include "datafile.h"
#include "histogram.h"
#include "value_range.h"

#include <vector>

// Data sets one run compares, at the most.
const int mostDataSets = 8;

// What the command line asks for.
struct Arguments {
    const char *fileName = nullptr;     // the data file ("-": standard input); null: ask for its name
    std::vector<const char *> fileNames;  // every data file, fileName the first; several are compared
    std::vector<const char *> labels;   // the data sets' names in the table and the legend, when given
    bool noCountLine = false;           // the file holds values only
    ValueRange range;                   // the values reported, and their bins
    bool rangeGiven = false;            // any number of values may then be read
    bool breaksGiven = false;           // bins of one's own
    bool widthGiven = false;            // -b
    const char *column = nullptr;       // the field of each line that holds the values: its number or name
    const char *groupColumn = nullptr;  // the field that splits the rows into data sets compared
    char separator = guessSeparator;    // between a table's fields
    bool decimalComma = false;          // a comma is the values' decimal mark
    bool shaped = false;                // an option shapes the data: not the classic report
    const char *pictureFile = nullptr;  // where the chart's picture goes when its window closes
    int pictureFormat = -1;             // PNG_PICTURE, SVG_PICTURE or PDF_PICTURE; -1: as its name says
    const char *title = chartTitle;     // the chart window's title and heading
    ChartOptions chart;                 // the chart's style and its axes' captions
    bool captionGiven = false;          // the value axis's caption was asked for
    bool countCaptionGiven = false;     // and the count axis's
    bool noWait = false;                // no pause: the chart closes once it is drawn
    bool stats = false;                 // the values' figures under the table
    bool live = false;                  // the table and the chart follow the values as they come
    long long last = 0;                 // the values counted are the last this many only; 0: all
    const char *countTop = nullptr;     // --ymax as given: checked once --percent is known
    const char *size = nullptr;         // --size as given: taken once the picture's format is known
};

enum class Command { run, done, misused };

// --help and --version answer and end; the other options say how the data
// file is read, how the chart is drawn and where its picture goes, and
// whether to wait; one operand names the data file. Anything else is a
// misuse, said in one line.
Command readArguments(int argc, char **argv, Arguments &arguments);

#endif
