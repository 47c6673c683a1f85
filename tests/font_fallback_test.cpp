// Text when the face files found at build time are missing: fontconfig is
// asked for the family instead. This test's library was built with face
// paths that do not exist. Each case runs in a child process, since the
// faces found are kept for the life of a process.
#include "golden.h"
#include "graphics.h"
#include "pixels.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A fontconfig configuration of its own, so the test does not depend on
// what fonts the machine has besides the DejaVu faces.
void useFontconfigFile(const ScratchFolder &folder, const std::string &body)
{
    folder.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n" + body + "<cachedir>" + folder.path() +
                                   "/cache</cachedir>\n</fontconfig>\n");
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
}

// The title as the chart draws it.
void drawTitle()
{
    initwindow(640, 480, "fallback", 0, 0, false, false);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    setcolor(WHITE);
    outtextxy(275, 0, "Histogram");
}

TEST(FontFallback, FontconfigFindsTheSameFaceAndTheSamePixels)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PalettePicture example;
    ASSERT_TRUE(readGolden("example", example));
    ScratchFolder folder;
    // The machine's rules for families, but only the DejaVu faces to choose from.
    useFontconfigFile(folder, "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                              "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            drawTitle();
            int differences = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 640; ++x)
                    differences += getpixel(x, y) != example.indices[std::size_t(y) * 640 + std::size_t(x)];
            std::fprintf(stderr, "%d pixels differ from the chart's title\n", differences);
            std::_Exit(differences == 0 && countOf(WHITE, 0, 0, 639, 29) > 100 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^0 pixels differ");
}

TEST(FontFallback, NoFaceAnywhereGivesOneNoticeAndNoText)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchFolder folder;
    useFontconfigFile(folder, "");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            drawTitle();
            outtextxy(10, 100, "again");
            std::_Exit(countOf(WHITE, 0, 0, 639, 479) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^[a-z_]+: no font found for \"sans-serif\"; its text is not drawn\n$");
}

}  // namespace
