// The bar chart of the frequencies, in a window of its own.
#include "histogram.h"

#include "escape.h"
#include "graphics.h"
#include "utf8.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const int windowWidth = 640;

// The heading as drawn in the current text style: the title with its
// control characters escaped, shortened by whole characters with "..."
// when it would not fit between the frame's corners.
std::string headingFor(const std::string &title)
{
    if (textwidth(title.c_str()) <= windowWidth)
        return title;
    std::string fitting = "...";
    for (int characters = 1;; ++characters) {
        std::string longer = title.substr(0, std::size_t(utf8Prefix(title.c_str(), characters))) + "...";
        if (longer == fitting || textwidth(longer.c_str()) > windowWidth)
            return fitting;
        fitting = longer;
    }
}

}  // namespace

void histogram(int n, const int *counts, const char *title)
{
    const int firstBarLeft = 110;
    const int barPitch = 45;
    const int barWidth = barPitch - 15;
    const int pixelsPerCount = 12;
    const int baseLine = 419;
    const int depth = 10;

    const std::string shownTitle = escaped(title);
    initwindow(windowWidth, 480, shownTitle.c_str(), 50, 50, false, true);
    setcolor(YELLOW);
    rectangle(0, 30, 639, 450);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    setcolor(WHITE);
    // The usual title where it has always stood; another one centred.
    if (shownTitle == chartTitle) {
        outtextxy(275, 0, chartTitle);
    } else {
        const std::string heading = headingFor(shownTitle);
        outtextxy((windowWidth - textwidth(heading.c_str())) / 2, 0, heading.c_str());
    }

    setlinestyle(SOLID_LINE, 0, 2);
    line(60, 420, 60, 60);
    line(60, 420, 560, 420);
    line(50, 70, 60, 60);
    line(70, 70, 60, 60);
    line(550, 410, 560, 420);
    line(550, 430, 560, 420);
    outtextxy(55, 35, "#");
    outtextxy(565, 405, "Data");

    // Up to 29 the counts are drawn 12 pixels each; a larger count would
    // reach past the frame, so then the tallest bar gets 348 pixels and the
    // others their share, at least 4 when not 0 so that their fill shows.
    int largest = 0;
    for (int i = 0; i < n; ++i)
        largest = std::max(largest, counts[i]);
    const int largestUnscaled = 29;
    const long long tallest = (long long)pixelsPerCount * largestUnscaled;

    for (int i = 0; i < n; ++i) {
        int left = firstBarLeft + barPitch * i;
        long long height = (long long)pixelsPerCount * counts[i];
        if (largest > largestUnscaled && counts[i] > 0)
            height = std::max(4LL, ((long long)counts[i] * tallest + largest / 2) / largest);
        // Wide arithmetic: a negative count gives its true top, far off the
        // picture if need be, where the drawing calls clip it.
        long long top = baseLine - height;
        const long long farOff = 1000000000;
        int barTop = int(top < -farOff ? -farOff : top > farOff ? farOff : top);
        char label[16];

        setfillstyle(INTERLEAVE_FILL, i + 1);
        bar3d(left, barTop, left + barWidth, baseLine, depth, 2);

        setcolor(i + 1);
        std::snprintf(label, sizeof label, "%2d", counts[i]);
        outtextxy(left + 10, barTop - 31, label);

        setcolor(WHITE);
        std::snprintf(label, sizeof label, "%2d", i + 1);
        outtextxy(left + 4, baseLine + 5, label);
    }
}
