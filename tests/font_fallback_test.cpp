// Text and fontconfig: when the face files found at build time are
// missing, fontconfig is asked for the family instead (this test's library
// was built with face paths that do not exist; each case runs in a child
// process, since the faces found are kept for the life of a process); when
// they are there, a run of the program opens nothing of fontconfig's.
#include "child_process.h"
#include "golden.h"
#include "graphics.h"
#include "pixels.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
            PalettePicture title = currentWindowPicture(640, 30);
            PalettePicture expected = example;
            expected.height = 30;
            expected.indices.resize(640 * 30);
            ::testing::AssertionResult same = samePicture(title, expected, "fallback-title");
            std::fprintf(stderr, "%s\n", same ? "the title equals the chart's" : same.message());
            const int status = same && countOf(WHITE, 0, 0, 639, 29) > 100 ? 0 : 1;
            std::filesystem::remove_all(folder.path());  // the child's own, which _Exit would leave
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "^the title equals the chart's");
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
            const int status = countOf(WHITE, 0, 0, 639, 479) == 0 ? 0 : 1;
            std::filesystem::remove_all(folder.path());  // the child's own, which _Exit would leave
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "^[a-z_]+: no font found for \"sans-serif\"; its text is not drawn\n$");
}

TEST(FontFallback, FontconfigThatCannotBeLoadedIsSaidInTheOneNotice)
{
    // fontconfig, loaded only for the fallback, stands in a folder searched
    // first as a file that is no library; the child is started anew, so
    // that its loader takes the folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchFolder folder;
    std::ofstream(folder / "libfontconfig.so.1") << std::string(4096, '#');
    const char *searched = std::getenv("LD_LIBRARY_PATH");
    std::string before = searched ? searched : "";
    setenv("LD_LIBRARY_PATH", folder.path().c_str(), 1);
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            drawTitle();
            outtextxy(10, 100, "again");
            const int status = countOf(WHITE, 0, 0, 639, 479) == 0 ? 0 : 1;
            std::filesystem::remove_all(folder.path());  // the child's own, which _Exit would leave
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0),
        "^[a-z_]+: the font for \"sans-serif\" cannot be loaded \\(fontconfig cannot be loaded: [^\n]*"
        "libfontconfig\\.so\\.1: [^\n]+\\); its text is not drawn\n$");
    if (searched)
        setenv("LD_LIBRARY_PATH", before.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
}

}  // namespace

namespace {

// The files under fontconfig's configuration and caches that a traced run
// opened, one a line.
std::string fontconfigFilesOpenedBy(const std::vector<std::string> &command, const ScratchFolder &folder,
                                    int &status)
{
    std::string opened;
    for (const std::string &path :
         pathsOpenedBy(command, folder.path(), "example.txt\n", Environment{{}, {"DISPLAY"}}, folder / "trace", status))
        if (path.rfind("/etc/fonts", 0) == 0 || path.find("/cache/fontconfig") != std::string::npos)
            opened += path + "\n";
    return opened;
}

TEST(ProgramFonts, ARunOpensNoFontconfigFile)
{
    ScratchFolder folder;
    folder.addExample();
    int status = -1;
    EXPECT_EQ(fontconfigFilesOpenedBy({HISTOGRAM_PROGRAM}, folder, status), "")
        << "the text's face was looked up through fontconfig";
    EXPECT_EQ(status, 0);

    // The trace does see fontconfig loading its configuration.
    EXPECT_NE(fontconfigFilesOpenedBy({FONTCONFIG_PROBE}, folder, status), "");
    EXPECT_EQ(status, 0);
}

}  // namespace
