// The frequency table with its star bars, the chart, and the mode.
#include "histogram.h"

#include "datafile.h"

#include "notice.h"
#include "streams.h"

#include <cstdio>
#include <string>

namespace {

// Says which values share the largest count, when more than one does: the
// mode reported is the smallest of them.
void tellTies(const int *frequency, int modeValue, int modeCount, const char *about)
{
    if (modeCount <= 0)
        return;
    std::string tied;
    int ties = 0;
    for (int value = modeValue; value <= binCount; ++value) {
        if (frequency[value] != modeCount)
            continue;
        ++ties;
        tied += (tied.empty() ? "" : ", ") + std::to_string(value);
    }
    if (ties < 2)
        return;
    std::string::size_type last = tied.rfind(", ");
    tied.replace(last, 2, " and ");
    notice("%s: the values %s each occur %d time%s; the smallest is reported as the mode", about, tied.c_str(),
           modeCount, modeCount == 1 ? "" : "s");
}

}  // namespace

void mode(int *frequency, const int *values, int count, const char *about, const char *title)
{
    // The counters were set to 0 by the caller; values outside the
    // counters' range are never counted.
    for (int i = 0; i < count; ++i)
        if (values[i] >= 0 && values[i] <= largestValue)
            ++frequency[values[i]];
    // A file full of zeros would otherwise look nearly empty without a word.
    int zeros = 0;
    for (int i = 0; i < count; ++i)
        zeros += values[i] == 0;
    if (zeros > 0)
        notice("%s: %d of its %d value%s %s 0, which the table and the chart leave out", about, zeros,
               count, count == 1 ? "" : "s", zeros == 1 ? "is" : "are");

    std::printf("Data  Frequency       Histogram\n"
                "                                1    1    2    2\n"
                "                           5    0    5    0    5\n"
                "\n");

    int modeValue = 0;
    int modeCount = 0;
    for (int value = 1; value <= binCount; ++value) {
        std::printf("%4d%10d         ", value, frequency[value]);
        if (frequency[value] > modeCount) {
            modeValue = value;
            modeCount = frequency[value];
        }
        for (int star = 0; star < frequency[value]; ++star)
            std::putchar('*');
        std::putchar('\n');
    }
    // The whole table is on the console before the window opens.
    flushStandardOutput();

    histogram(binCount, &frequency[1], title);

    std::printf("The mode is the most frequent value.\n"
                "For this run the mode is %d which occurred %d times.\n",
                modeValue, modeCount);
    flushStandardOutput();
    tellTies(frequency, modeValue, modeCount, about);
}
