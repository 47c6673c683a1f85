// The values of the options that take a size, a count axis's top or a
// count of values, read from their text: each "" or why it is none.
#include "option_values.h"

#include "decimal.h"

#include "escape.h"
#include "graphics.h"

#include <cstring>
#include <string>

// Turns option text into whole numbers: the digits go through a DecimalNumber, are scaled to an
// integer and checked against a range. Each function writes its result only after the last check,
// so a refused text leaves the caller's old value in place. The functions call none of each other,
// but the count axis's top depends on chart's percent, which must be settled before it is parsed.
std::string parseSize(const char *text, int pictureFormat, ChartOptions &chart)
{
    const std::string refusal = "\"" + escaped(text) + "\" is no size such as 800x600, 3.5x2.5in or 9x7cm, from " +
                                std::to_string(smallestChartWidth) + "x" + std::to_string(smallestChartHeight) +
                                " to " + std::to_string(largestChartSide) + "x" + std::to_string(largestChartSide) +
                                " pixels (a PDF's points)";
    // A length: its number in ten-thousandths, and its unit's points times
    // 100000 (0: no unit given).
    struct Length {
        long long tenThousandths = 0;
        long long points100000 = 0;  // 0: pixels
        bool unitGiven = false;
    };
    const char *at = text;
    auto lengthAt = [&at](Length &length) {
        DecimalNumber number;
        const char *start = at;
        while ((*at >= '0' && *at <= '9') || *at == '.')
            number.add(static_cast<unsigned char>(*at++));
        bool beyond = false;
        if (at == start || !number.complete())
            return false;
        length.tenThousandths = number.scaled(4, 100000000, beyond);
        if (beyond)
            return false;
        // Exact for in, pt and px; cm and mm as 72 / 2.54 to five places.
        const struct {
            const char *name;
            long long points100000;
        } units[] = {{"px", 0}, {"pt", 100000}, {"in", 7200000}, {"cm", 2834646}, {"mm", 283465}};
        // Without a match, at stays where it is, so the x of "800x600" is left for the caller to
        // check.
        for (const auto &unit : units)
            if (std::strncmp(at, unit.name, 2) == 0) {
                length.points100000 = unit.points100000;
                length.unitGiven = true;
                at += 2;
                break;
            }
        return true;
    };
    Length width, height;
    // The tests run left to right, each starting where the last one left at; the final one refuses
    // anything after the height.
    if (!lengthAt(width) || *at++ != 'x' || !lengthAt(height) || *at != '\0')
        return refusal;
    // In "9x7cm" the width becomes 9 cm too. The reverse does not hold: in "3inx200" the height
    // stays 200 pixels.
    if (!width.unitGiven)
        width = {width.tenThousandths, height.points100000, height.unitGiven};
    // Whole pixels (or a PDF's points), rounded to the nearest: a length of
    // points is 4/3 pixels.
    const long long perPoint = pictureFormat == PDF_PICTURE ? 3 : 4;
    auto points = [perPoint](const Length &length) {
        // Adding 5000, half of the scale, rounds to the nearest: 800 is held as 8000000 and gives
        // 800. A px length carries a factor of 0 and must take this path.
        if (!length.unitGiven || length.points100000 == 0)
            return (length.tenThousandths + 5000) / 10000;
        // The divisor joins both scales, 10000 and 100000. For 3.5in in pixels: 35000 * 7200000 *
        // 4 / 3 is 336000000000, which gives 336.
        return (length.tenThousandths * length.points100000 * perPoint / 3 + 500000000) / 1000000000;
    };
    const long long w = points(width), h = points(height);
    // Checked while still long long, so the casts to int below cannot cut a value short.
    if (w < smallestChartWidth || h < smallestChartHeight || w > largestChartSide || h > largestChartSide)
        return refusal;
    chart.width = int(w);
    chart.height = int(h);
    return "";
}

std::string parseCountTop(const char *text, ChartOptions &chart)
{
    DecimalNumber number;
    for (const char *at = text; *at; ++at)
        number.add(static_cast<unsigned char>(*at));
    const bool percent = chart.percent;
    bool beyond = false;
    // A per cent is held in hundredths, so 12.5 becomes 1250 and 100 the limit of 10000; a count
    // must fit an int.
    const long long most = percent ? 10000 : 2147483647;
    const long long top = number.complete() ? number.scaled(percent ? 2 : 0, most, beyond) : -1;
    if (!number.complete() || beyond || top < 1 || top > most)
        return "\"" + escaped(text) + "\" is no " +
               (percent ? "per cent above 0 and at most 100, with two places at the most" : "whole count from 1");
    chart.countTop = top;
    return "";
}

std::string parseLast(const char *text, long long &last)
{
    DecimalNumber number;
    for (const char *at = text; *at; ++at)
        number.add(static_cast<unsigned char>(*at));
    bool beyond = false;
    const long long most = 100000000;
    // Text that is no plain whole number becomes 0, which the range check below refuses.
    const long long taken = number.plainWhole() ? number.scaled(0, most, beyond) : 0;
    if (taken < 1 || taken > most)
        return "\"" + escaped(text) + "\" is no count of values from 1 to " + std::to_string(most);
    last = taken;
    return "";
}
