/*
 * Judges chart pictures by colour number against stored PNGs. A name becomes a path, the stored
 * picture is read through readPalettePng, and samePicture walks both pictures pixel by pixel. On a
 * mismatch it builds a dimmed copy with the differing pixels marked, saves it beside the actual
 * picture and puts both paths into the failure text. The palettes play no part in that comparison,
 * so a test that cares about the stored colours has to call hasBgiPalette as well.
 */
#include "golden.h"

#include "graphics.h"

#include <png.h>

#include <cstdio>
#include <filesystem>

namespace {

// Writes a picture of colour numbers as a palette PNG in the BGI colours.
bool writePicture(const std::string &path, const PalettePicture &picture)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error inside libpng jumps back to this setjmp, which then returns nonzero and makes
    // written false, so control goes past the block to the clean-up below.
    bool written = info && !setjmp(png_jmpbuf(png));
    if (written) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Colour numbers go into the file unchanged, so the palette has to follow bgiPalette's
        // order; the picture's own red, green and blue are not used.
        png_color palette[16];
        for (int color = 0; color < 16; ++color)
            palette[color] = png_color{png_byte(bgiPalette[color].red), png_byte(bgiPalette[color].green),
                                       png_byte(bgiPalette[color].blue)};
        png_set_PLTE(png, info, palette, 16);
        png_write_info(png, info);
        for (int y = 0; y < picture.height; ++y)
            png_write_row(png, picture.indices.data() + std::size_t(y) * std::size_t(picture.width));
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return written;
}

}  // namespace

::testing::AssertionResult hasBgiPalette(const PalettePicture &picture)
{
    // A PNG palette may hold fewer than sixteen entries, and the loop reads indexes 0 to 15.
    if (picture.red.size() != 16)
        return ::testing::AssertionFailure() << picture.red.size() << " palette entries, not 16";
    for (std::size_t color = 0; color < 16; ++color)
        if (picture.red[color] != bgiPalette[color].red || picture.green[color] != bgiPalette[color].green ||
            picture.blue[color] != bgiPalette[color].blue)
            return ::testing::AssertionFailure() << "palette entry " << color << " is not the BGI colour";
    return ::testing::AssertionSuccess();
}

std::string goldenPath(const std::string &name)
{
    return std::string(HISTOGRAM_GOLDEN_DIR) + "/" + name + ".png";
}

bool readGolden(const std::string &name, PalettePicture &picture)
{
    return readPalettePng(goldenPath(name), picture);
}

::testing::AssertionResult samePicture(const PalettePicture &actual, const PalettePicture &expected,
                                       const std::string &name)
{
    // One index serves both pictures in the loop, so unequal sizes have to end here: pixel (0, 1)
    // is index 640 at width 640 but 320 at width 320.
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << name << ": " << actual.width << "x" << actual.height << ", not "
                                             << expected.width << "x" << expected.height;
    PalettePicture difference = actual;
    int differences = 0;
    std::string first;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            std::size_t at = std::size_t(y) * std::size_t(actual.width) + std::size_t(x);
            bool same = actual.indices[at] == expected.indices[at];
            // A differing pixel becomes white, a matching black one stays black and any other
            // match turns dark grey, so a matching white pixel cannot pass for a difference.
            difference.indices[at] = std::uint8_t(!same ? WHITE : actual.indices[at] == BLACK ? BLACK : DARKGRAY);
            // The count goes up only for a differing pixel, since && stops at a match, and first
            // is filled while the count was still 0.
            if (!same && differences++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                        std::to_string(actual.indices[at]) + ", not " + std::to_string(expected.indices[at]);
        }
    if (differences == 0)
        return ::testing::AssertionSuccess();
    // An existing folder is fine here; one that cannot be made throws instead of returning a
    // failure.
    std::filesystem::create_directories(HISTOGRAM_TEST_OUTPUT_DIR);
    const std::string stem = std::string(HISTOGRAM_TEST_OUTPUT_DIR) + "/" + name;
    bool kept = writePicture(stem + "-actual.png", actual) && writePicture(stem + "-difference.png", difference);
    return ::testing::AssertionFailure() << name << ": " << differences << " pixels differ; first " << first << "; "
                                         << (kept ? "see " + stem + "-actual.png and " + stem +
                                                        "-difference.png; if the new picture is right, remake the "
                                                        "golden picture with: cp " + stem + "-actual.png " +
                                                        goldenPath(name)
                                                  : "the pictures could not be written to " + stem);
}

::testing::AssertionResult matchesGolden(const PalettePicture &actual, const std::string &name)
{
    PalettePicture expected;
    if (!readGolden(name, expected))
        return ::testing::AssertionFailure() << "cannot read " << goldenPath(name);
    return samePicture(actual, expected, name);
}
