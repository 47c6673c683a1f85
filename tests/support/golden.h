// Committed pictures of the chart, the colours that show them, and the one
// comparison of a picture with another.
#ifndef TESTS_GOLDEN_H
#define TESTS_GOLDEN_H

#include "png_read.h"

#include <gtest/gtest.h>

#include <string>

// The sixteen BGI colours, red, green and blue, as the screen and saved
// pictures must show them.
struct Rgb8 {
    int red, green, blue;
};
const Rgb8 bgiPalette[16] = {
    {0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},   {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

// Whether a saved picture's palette is the BGI palette, colour number for
// colour number.
::testing::AssertionResult hasBgiPalette(const PalettePicture &picture);

// Where the committed picture of that name lives (tests/golden/NAME.png).
std::string goldenPath(const std::string &name);

// The committed picture; false when it cannot be read.
bool readGolden(const std::string &name, PalettePicture &picture);

// Whether a picture equals the expected one pixel for pixel, by colour
// number. When not, the failure names the first difference and the pictures
// it wrote into the tests' output folder: NAME-actual.png, and
// NAME-difference.png with the differing pixels in white over a dimmed copy.
::testing::AssertionResult samePicture(const PalettePicture &actual, const PalettePicture &expected,
                                       const std::string &name);

// The same against the committed picture of that name.
::testing::AssertionResult matchesGolden(const PalettePicture &actual, const std::string &name);

#endif
