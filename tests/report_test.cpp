// The table and the mode lines for counts a file would take billions of
// values to reach, printed by the report itself.
#include "histogram.h"
#include "tally.h"

#include "graphics.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// The report of the values 0 to 2, counted as given: its standard output.
std::string reportOf(const std::vector<int> &counts)
{
    // The range must be parsed and then fitted before the tally is built from it. These checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    ValueRange range;
    EXPECT_EQ(parseRange("0:2", range), "");
    EXPECT_EQ(fitBins(range, chartRoom), "");
    Tally tally(range);
    int total = 0;
    // The index is the value itself, so counts may hold at most three entries, for 0, 1 and 2.
    for (int value = 0; value < int(counts.size()); ++value) {
        tally.add(value, counts[std::size_t(value)]);
        // The sum is made in long long, since int would overflow, and is then held at INT_MAX.
        // Counts of 7 and INT_MAX - 7 come to exactly that limit.
        total = int(std::min<long long>(INT_MAX, 0LL + total + counts[std::size_t(value)]));
    }
    testing::internal::CaptureStdout();
    ReportRules rules;
    rules.classic = false;  // counts past the classic 150 values
    mode(tally, total, "file \"data.txt\"", chartTitle, rules);
    // Ends the capture begun above, so the text is complete before the chart is closed.
    std::string out = testing::internal::GetCapturedStdout();
    ownpicture();  // the off-screen chart is not kept as a file
    closegraph(ALL_WINDOWS);
    return out;
}

TEST(Report, TheLargestCountsKeepTheirColumnsApartAndTheirStarsScaled)
{
    // The ten-digit column leaves room for 56 stars and the nine-digit one for 57. The scale is
    // rounded up: 1000000000 / 56 gives 17857143, and 999999999 / 57 gives 17543860. Stars round
    // up too, so a count of 1 still shows one.
    struct Case {
        const char *what;
        std::vector<int> counts;
        std::string out;
    } cases[] = {
        {"a count of ten digits", {1000000000, 1, 0},
         "Data   Frequency       Histogram (each * stands for 17857143 values)\n"
         "\n"
         "   0 1000000000         ********************************************************\n"
         "   1          1         *\n"
         "   2          0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 0 which occurred 1000000000 times.\n"},
        {"the largest count a run can reach", {7, INT_MAX - 7, 0},
         "Data   Frequency       Histogram (each * stands for 38347923 values)\n"
         "\n"
         "   0          7         *\n"
         "   1 2147483640         ********************************************************\n"
         "   2          0         \n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 1 which occurred 2147483640 times.\n"},
        {"nine digits keep the usual columns", {999999999, 0, 5},
         "Data  Frequency       Histogram (each * stands for 17543860 values)\n"
         "\n"
         "   0 999999999         *********************************************************\n"
         "   1         0         \n"
         "   2         5         *\n"
         "The mode is the most frequent value.\n"
         "For this run the mode is 0 which occurred 999999999 times.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reportOf(c.counts), c.out);
    }
}

}  // namespace
