// The bar chart of the frequencies, in a window of its own.
#include "histogram.h"

#include "escape.h"
#include "graphics.h"
#include "utf8.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int windowWidth = 640;
const int frameTop = 30;
const int baseLine = 419;
const int captionLeft = 565, captionTop = 405;  // the value axis's caption, right of its arrowhead

// Up to nine bars stand where they always have when their labels fit
// there; else the bars share the room between the axes.
const int usualBars = 9;
const int usualPitch = 45;
const int roomLeft = 70, roomRight = 550;     // for the bars, their depth included
const int labelLeft = 62, labelRight = 548;   // for the value labels below them

// A label's character in the smaller size is at most this wide: a digit's
// width in the sans-serif face, wider than a minus sign.
const int smallCharacterWidth = 6;

// The height of a line of text in a character size, 1 or 2.
int lineHeightOf(int charSize)
{
    return charSize == 2 ? 22 : 12;
}

struct BarPlaces {
    int firstLeft, pitch, width, depth;
};

const BarPlaces usualPlaces{110, usualPitch, usualPitch - 15, 10};

// Bars at a pitch, as far left as their value labels, labelWidth pixels
// wide at the most and centred on their bars, let them stand.
BarPlaces placesAtPitch(int pitch, int labelWidth)
{
    const int width = std::min(60, pitch * 2 / 3);
    // The side face stays clear of the next bar.
    const int depth = std::max(0, std::min(10, pitch - width - 2));
    const int firstCentre = std::max(labelLeft + (labelWidth + 1) / 2, roomLeft + width / 2);
    return {firstCentre - width / 2, pitch, width, depth};
}

// Bars that share the room between the axes: the widest pitch at which
// they and their value labels all lie between them.
BarPlaces sharedPlaces(int bars, int labelWidth)
{
    bars = std::max(bars, 1);
    for (int pitch = (roomRight - roomLeft) / bars;; --pitch) {
        const BarPlaces places = placesAtPitch(pitch, labelWidth);
        const int lastLeft = places.firstLeft + pitch * (bars - 1);
        const int lastCentre = lastLeft + places.width / 2;
        if (pitch <= 3 || (lastLeft + places.width + places.depth <= roomRight &&
                           lastCentre + (labelWidth + 1) / 2 <= labelRight))
            return places;
    }
}

// The widest value label in the current size.
int widestLabel(int n, const ValueRange &range)
{
    int widest = 0;
    for (int i = 0; i < n; ++i)
        widest = std::max(widest, textwidth(range.binLabel(i).c_str()));
    return widest;
}

// A text as drawn in the current text style within room pixels: as it
// is, or shortened by whole characters with "..." when it would not fit.
std::string fittedText(const std::string &text, int room)
{
    if (textwidth(text.c_str()) <= room)
        return text;
    std::string fitting = "...";
    for (int characters = 1;; ++characters) {
        std::string longer = text.substr(0, std::size_t(utf8Prefix(text.c_str(), characters))) + "...";
        if (longer == fitting || textwidth(longer.c_str()) > room)
            return fitting;
        fitting = longer;
    }
}

struct Box {
    int left, top, right, bottom;  // inclusive
    bool overlaps(const Box &other) const
    {
        return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
    }
};

// Bar heights: 12 pixels a count while the tallest fits within tallest
// pixels; else the tallest gets that many and the others their share, at
// least 4 when not 0 so that their fill shows.
std::vector<long long> barHeights(int n, const int *counts, long long tallest)
{
    const int pixelsPerCount = 12;
    int largest = 0;
    for (int i = 0; i < n; ++i)
        largest = std::max(largest, counts[i]);
    std::vector<long long> heights(std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        heights[std::size_t(i)] = (long long)pixelsPerCount * counts[i];
        if ((long long)pixelsPerCount * largest > tallest && counts[i] > 0)
            heights[std::size_t(i)] = std::max(4LL, ((long long)counts[i] * tallest + largest / 2) / largest);
    }
    return heights;
}

// Wide arithmetic: a negative count gives its true top, far off the
// picture if need be, where the drawing calls clip it.
int topOf(long long height)
{
    const long long farOff = 1000000000;
    return int(std::clamp(baseLine - height, -farOff, farOff));
}

std::string countText(int count, const char *format)
{
    char text[16];
    std::snprintf(text, sizeof text, format, count);
    return text;
}

// The usual chart: nine bars or fewer whose labels all fit in the usual
// size where they always stand, the count's at (+10, -31) from the bar's
// top left, the value's at (+4, 424).
bool usualLabelsFit(int n, const int *counts, const ValueRange &range)
{
    if (n > usualBars)
        return false;
    const int room = usualPitch - 4;
    for (int i = 0; i < n; ++i) {
        char label[64];
        std::snprintf(label, sizeof label, "%2s", range.binLabel(i).c_str());
        if (textwidth(countText(counts[i], "%2d").c_str()) > room || textwidth(label) > room)
            return false;
    }
    return true;
}

// Whether every label fits above or below its own bar in the current size.
bool labelsFitTheirBars(int n, const int *counts, const ValueRange &range, int pitch)
{
    for (int i = 0; i < n; ++i)
        if (textwidth(countText(counts[i], "%d").c_str()) > pitch - 4 ||
            textwidth(range.binLabel(i).c_str()) > pitch - 4)
            return false;
    return true;
}

// The size the labels of bars that share the room take: the usual one when
// each fits above or below its own bar there, else the smaller one.
int sharedLabelSize(int n, const int *counts, const ValueRange &range)
{
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    const int pitch = sharedPlaces(n, widestLabel(n, range)).pitch;
    return labelsFitTheirBars(n, counts, range, pitch) ? 2 : 1;
}

// The bars and their labels, each label centred on its bar, in the usual
// size when they all fit there and else in the smaller one: a count label
// stands above every bar it spans and above any label it would meet; when
// the labels would then reach the frame, the bars are scaled lower. Value
// labels take two rows when one is too narrow.
BarPlaces drawSharedBars(int n, const int *counts, const ValueRange &range, int captionWidth)
{
    const int charSize = sharedLabelSize(n, counts, range);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, charSize);
    const BarPlaces places = sharedPlaces(n, widestLabel(n, range));
    const int lineHeight = lineHeightOf(charSize);
    // What the labels keep clear of besides each other: the horizontal axis's
    // caption, in the usual size; they stand right of the vertical axis's.
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    const std::vector<Box> captions{{captionLeft, captionTop, captionLeft + captionWidth, captionTop + lineHeightOf(2)}};
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, charSize);
    const int rightOfTheAxis = 72;
    std::vector<long long> heights;
    std::vector<Box> countBoxes;
    for (long long tallest = 348;;) {
        heights = barHeights(n, counts, tallest);
        countBoxes.clear();
        std::vector<Box> placed = captions;
        int highest = frameTop + 2;
        for (int i = 0; i < n; ++i) {
            int width = textwidth(countText(counts[i], "%d").c_str());
            int centre = places.firstLeft + places.pitch * i + places.width / 2;
            int left = std::clamp(centre - width / 2, rightOfTheAxis, windowWidth - 3 - width);
            Box box{left, 0, left + width, 0};
            int bottom = baseLine;
            for (int j = 0; j < n; ++j) {
                int barLeft = places.firstLeft + places.pitch * j;
                if (barLeft <= box.right && box.left <= barLeft + places.width + places.depth)
                    bottom = std::min(bottom, topOf(heights[std::size_t(j)]) - places.depth / 2 - 4);
            }
            box.bottom = bottom;
            box.top = bottom - lineHeight + 1;
            for (bool moved = true; moved;) {
                moved = false;
                for (const Box &other : placed)
                    if (box.overlaps(other)) {
                        box.bottom = other.top - 2;
                        box.top = box.bottom - lineHeight + 1;
                        moved = true;
                    }
            }
            placed.push_back(box);
            countBoxes.push_back(box);
            highest = std::min(highest, box.top);
        }
        if (highest >= frameTop + 2 || tallest <= 2 * lineHeight)
            break;
        tallest -= frameTop + 2 - highest;
    }

    bool twoRows = false;
    for (int i = 0; i < n; ++i)
        twoRows = twoRows || textwidth(range.binLabel(i).c_str()) > places.pitch - 3;
    for (int i = 0; i < n; ++i) {
        int left = places.firstLeft + places.pitch * i;
        int top = topOf(heights[std::size_t(i)]);
        int color = 1 + i % 15;  // the colours that show on black, in the usual order
        setfillstyle(INTERLEAVE_FILL, color);
        setcolor(WHITE);
        bar3d(left, top, left + places.width, baseLine, places.depth, 2);

        setcolor(color);
        const Box &box = countBoxes[std::size_t(i)];
        outtextxy(box.left, box.top, countText(counts[i], "%d").c_str());

        setcolor(WHITE);
        const std::string label = range.binLabel(i);
        int centre = left + places.width / 2;
        int row = twoRows && i % 2 ? 1 : 0;
        outtextxy(centre - textwidth(label.c_str()) / 2, twoRows ? baseLine + 4 + row * (lineHeight + 1) : baseLine + 5,
                  label.c_str());
    }
    return places;
}

// The value axis's caption right of its arrowhead, in the usual size when
// it fits before the window's edge, else in the smaller one, shortened by
// whole characters with "..." when it still does not; returns its width.
int drawValueCaption(const char *caption)
{
    const std::string shown = escaped(caption);
    const int room = windowWidth - 3 - captionLeft;
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    if (textwidth(shown.c_str()) > room)
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    const std::string fitting = fittedText(shown, room);
    outtextxy(captionLeft, captionTop, fitting.c_str());
    const int width = textwidth(fitting.c_str());
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    return width;
}

// Under a last bar that stands for fewer values than the others, below the
// frame: how many it stands for, so that its shorter bar is not read as a dip.
void markNarrowerBar(const ValueRange &range, const BarPlaces &places)
{
    const int bar = range.narrowerBar();
    if (bar < 0)
        return;
    const int bin = bar - range.belowBar;
    const long long width = range.binHighest(bin) - range.binLowest(bin) + 1;
    char note[160];
    std::snprintf(note, sizeof note, "%s: %lld value%s wide, the others %lld", range.binLabel(bar).c_str(), width,
                  width == 1 ? "" : "s", range.binWidth);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    setcolor(WHITE);
    const int centre = places.firstLeft + places.pitch * bar + places.width / 2;
    const int noteWidth = textwidth(note);
    outtextxy(std::clamp(centre - noteWidth / 2, 3, windowWidth - 3 - noteWidth), 454, note);
}

}  // namespace

bool barsFit(int bars, int labelCharacters)
{
    // A label may take the room of two bars, in two rows.
    const int labelWidth = labelCharacters * smallCharacterWidth;
    return bars <= chartRoom.mostBars && labelWidth + 3 <= 2 * sharedPlaces(bars, labelWidth).pitch;
}

void histogram(int n, const int *counts, const char *title, const ValueRange &range, const char *caption)
{
    const std::string shownTitle = escaped(title);
    initwindow(windowWidth, 480, shownTitle.c_str(), 50, 50, false, true);
    setcolor(YELLOW);
    rectangle(0, frameTop, 639, 450);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    setcolor(WHITE);
    // The usual title where it has always stood; another one centred.
    if (shownTitle == chartTitle) {
        outtextxy(275, 0, chartTitle);
    } else {
        // Between the frame's corners.
        const std::string heading = fittedText(shownTitle, windowWidth);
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
    const int captionWidth = drawValueCaption(caption);

    if (!usualLabelsFit(n, counts, range)) {
        markNarrowerBar(range, drawSharedBars(n, counts, range, captionWidth));
        return;
    }
    const BarPlaces &places = usualPlaces;
    // Up to 29 the counts are drawn 12 pixels each; a larger count would
    // reach past the frame, so then the tallest bar gets 348 pixels.
    const std::vector<long long> heights = barHeights(n, counts, 348);
    for (int i = 0; i < n; ++i) {
        int left = places.firstLeft + places.pitch * i;
        int barTop = topOf(heights[std::size_t(i)]);
        char label[64];

        setfillstyle(INTERLEAVE_FILL, i + 1);
        bar3d(left, barTop, left + places.width, baseLine, places.depth, 2);

        setcolor(i + 1);
        outtextxy(left + 10, barTop - 31, countText(counts[i], "%2d").c_str());

        setcolor(WHITE);
        std::snprintf(label, sizeof label, "%2s", range.binLabel(i).c_str());
        outtextxy(left + 4, baseLine + 5, label);
    }
    markNarrowerBar(range, places);
}
