// The values of the options that take a size, a count axis's top or a
// count of values, read from their text: each returns "" or why the text is
// none.
#ifndef OPTION_VALUES_H
#define OPTION_VALUES_H

#include "histogram.h"

#include <string>

// A chart's size, WxH: pixels of the window and of a PNG or SVG picture (an
// SVG's a 96th of an inch), which are a PDF's points; or lengths in pt, in,
// cm or mm (a unit after H is W's too), made whole pixels (96 an inch) or,
// for a PDF (pictureFormat), points (72). Into chart's width and height.
std::string parseSize(const char *text, int pictureFormat, ChartOptions &chart);

// The top of the count axis: a whole count from 1, or with chart's percent
// a per cent above 0 and at most 100 with up to two places. Into chart's
// countTop, in basis points for a per cent.
std::string parseCountTop(const char *text, ChartOptions &chart);

// A count of values from 1 to 100,000,000.
std::string parseLast(const char *text, long long &last);

#endif
