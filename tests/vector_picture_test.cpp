// The chart as a vector picture: SVG and PDF files that standard tools read,
// that rasterise at 640 by 480 to nearly the PNG of the same run, whose
// fills are patterns that repeat, and that stay small.
#include "child_process.h"
#include "png_read.h"
#include "program_text.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

bool haveTool(const char *name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

RunResult runIn(const ScratchFolder &folder, std::vector<std::string> arguments, const Environment &environment = {{}, {"DISPLAY"}})
{
    arguments.insert(arguments.begin(), HISTOGRAM_PROGRAM);
    return runToEnd(arguments, folder.path(), "", environment);
}

// The share of 8 by 8 blocks (a fill pattern's tile) whose mean colour
// differs from the PNG's by more than anti-aliased edges and text, and a
// renderer's own way with a repeated tile, move it: an element missing or
// out of place changes its blocks' colour.
double differingShare(const RgbPicture &png, const RgbPicture &raster)
{
    if (png.width != raster.width || png.height != raster.height)
        return 1;
    long long blocks = 0, differing = 0;
    for (int top = 0; top + 8 <= png.height; top += 8)
        for (int left = 0; left + 8 <= png.width; left += 8, ++blocks) {
            int most = 0;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                long long sum = 0;
                for (int y = top; y < top + 8; ++y)
                    for (int x = left; x < left + 8; ++x) {
                        const std::size_t at = (std::size_t(y) * std::size_t(png.width) + std::size_t(x)) * 3 + channel;
                        sum += int(png.rgb[at]) - int(raster.rgb[at]);
                    }
                most = std::max(most, int(std::llabs(sum) / 64));
            }
            differing += most > 24;
        }
    return double(differing) / double(blocks);
}

// The pixels of the PNG that no pixel of the raster, at the same place or
// one beside it, has nearly the colour of: anti-aliased edges and a
// half-pixel's difference leave every pixel matched, a missing or
// misplaced line, fill or glyph does not.
long long unmatchedPixels(const RgbPicture &png, const RgbPicture &raster)
{
    if (png.width != raster.width || png.height != raster.height)
        return png.width * png.height;
    long long unmatched = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const std::uint8_t *pixel = &png.rgb[(std::size_t(y) * std::size_t(png.width) + std::size_t(x)) * 3];
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= raster.width || ny >= raster.height)
                        continue;
                    const std::uint8_t *other =
                        &raster.rgb[(std::size_t(ny) * std::size_t(raster.width) + std::size_t(nx)) * 3];
                    int most = 0;
                    for (int channel = 0; channel < 3; ++channel)
                        most = std::max(most, std::abs(int(pixel[channel]) - int(other[channel])));
                    matched = most <= 64;
                }
            unmatched += !matched;
        }
    return unmatched;
}

// The share of pixels whose colour at the very same place differs by
// more than a blend of an edge: a fill's tile out of phase shows here.
double exactlyDifferingShare(const RgbPicture &png, const RgbPicture &raster)
{
    if (png.width != raster.width || png.height != raster.height)
        return 1;
    long long differing = 0;
    for (std::size_t at = 0; at < png.rgb.size(); at += 3) {
        int most = 0;
        for (std::size_t channel = 0; channel < 3; ++channel)
            most = std::max(most, std::abs(int(png.rgb[at + channel]) - int(raster.rgb[at + channel])));
        differing += most > 96;
    }
    return double(differing) / double(png.width * png.height);
}

class VectorPictureTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    void SetUp() override
    {
        for (const char *tool : {"xmllint", "pdfinfo", "pdftoppm", "rsvg-convert"})
            if (!haveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        folder.addExample();
        std::string binned;
        for (int value = 0; value <= 100; ++value)
            for (int time = 0; time < (value * 7) % 13 + 1; ++time)
                binned += std::to_string(value) + "\n";
        folder.write("marks.txt", binned);
    }
};

TEST_F(VectorPictureTest, SvgAndPdfAreTheSameChartSharpAtAnySize)
{
    struct Case {
        const char *what;
        std::vector<std::string> arguments;  // the picture's name is added
    } cases[] = {
        {"the worked example", {"example.txt"}},
        {"a binned chart", {"-n", "-r", "0:100", "marks.txt"}},
        {"the report style", {"-n", "-r", "0:100", "--style", "report", "--xlabel", "Mark", "marks.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *name : {"chart.png", "chart.svg", "chart.PDF"}) {
            std::vector<std::string> arguments = {"--no-wait", "-o", name};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            RunResult result = runIn(folder, arguments);
            ASSERT_EQ(result.status, 0) << name << ": " << result.err;
        }
        const std::string svg = folder.read("chart.svg"), pdf = folder.read("chart.PDF");
        if (c.arguments.size() == 1) {
            EXPECT_LE(svg.size(), 40u * 1024) << "the worked example's SVG is too large";
            EXPECT_LE(pdf.size(), 60u * 1024) << "the worked example's PDF is too large";
        }
        EXPECT_EQ(std::system(("xmllint --noout '" + folder / "chart.svg" + "'").c_str()), 0) << "not well-formed";
        EXPECT_EQ(std::system(("pdfinfo '" + folder / "chart.PDF" + "' | grep -q '^Page size: *640 x 480 pts'")
                                  .c_str()),
                  0)
            << "not a PDF page of 640 by 480";

        // Vector, not a bitmap in a wrapper: the fills are 8 by 8 tiles
        // that repeat, and no other image is there.
        const std::regex image("<image[^>]*width=\"([0-9]+)\" height=\"([0-9]+)\"");
        int images = 0;
        for (auto found = std::sregex_iterator(svg.begin(), svg.end(), image); found != std::sregex_iterator();
             ++found, ++images) {
            EXPECT_EQ((*found)[1].str(), "8");
            EXPECT_EQ((*found)[2].str(), "8");
        }
        EXPECT_EQ(images > 0, c.arguments.size() < 5) << "the screen style's fills are patterns";
        EXPECT_NE(svg.find("<path"), std::string::npos);

        // Rasterised at 640 by 480 by the standard renderers: the PNG's picture
        // but for anti-aliased edges and text.
        ASSERT_EQ(std::system(("cd '" + folder.path() +
                               "' && rsvg-convert -w 640 -h 480 chart.svg -o svg.png && pdftoppm -r 72 -png "
                               "-singlefile chart.PDF pdf")
                                  .c_str()),
                  0);
        RgbPicture png, fromSvg, fromPdf;
        ASSERT_TRUE(readRgbPng(folder / "chart.png", png));
        ASSERT_TRUE(readRgbPng(folder / "svg.png", fromSvg));
        ASSERT_TRUE(readRgbPng(folder / "pdf.png", fromPdf));
        EXPECT_LE(differingShare(png, fromSvg), 0.03);
        EXPECT_LE(differingShare(png, fromPdf), 0.03);
        // rsvg draws a repeated tile pixel for pixel: the SVG's pixels meet the PNG's one by one.
        EXPECT_LE(unmatchedPixels(png, fromSvg), 20);
        EXPECT_LE(exactlyDifferingShare(png, fromSvg), 0.01);
    }
}

TEST_F(VectorPictureTest, TheFormatComesFromTheNameOrFromFormat)
{
    // Through standard output, --format says what the name cannot.
    RunResult piped = runIn(folder, {"--no-wait", "-o", "-", "--format", "svg", "example.txt"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out.compare(0, 5, "<?xml"), 0);
    EXPECT_EQ(piped.err, exampleReport);
    RunResult pdf = runIn(folder, {"--no-wait", "-o", "-", "--format=pdf", "example.txt"});
    EXPECT_EQ(pdf.out.compare(0, 5, "%PDF-"), 0);

    // A name that says another format is refused before anything is read.
    struct Refused {
        std::vector<std::string> arguments;
        std::string err;
    } refused[] = {
        {{"-o", "chart.svg", "--format", "png"},
         "histogram: the picture is written as PNG, so \"chart.svg\" would hold PNG data under the name of another "
         "format (.svg); use a name ending in .png\n"},
        {{"-o", "chart.png", "--format", "pdf"},
         "histogram: the picture is written as PDF, so \"chart.png\" would hold PDF data under the name of another "
         "format (.png); use a name ending in .pdf\n"},
        {{"-o", "chart.eps"},
         "histogram: the picture is written as PNG, so \"chart.eps\" would hold PNG data under the name of another "
         "format (.eps); use a name ending in .png\n"},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.err);
        std::vector<std::string> arguments = r.arguments;
        arguments.push_back("example.txt");
        RunResult result = runIn(folder, arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, r.err);
    }
    RunResult unknown = runIn(folder, {"--format", "gif", "example.txt"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err.rfind("histogram: option \"--format\": \"gif\" is none of png, svg and pdf; usage: ", 0),
              0u)
        << unknown.err;
}

TEST_F(VectorPictureTest, CairoIsLoadedOnlyForAVectorPictureAndItsLackIsSaid)
{
    // The loader's own account of the libraries it finds.
    RunResult png = runIn(folder, {"--no-wait", "-o", "chart.png", "example.txt"},
                          Environment{{"LD_DEBUG=libs"}, {"DISPLAY"}});
    EXPECT_EQ(png.status, 0);
    EXPECT_EQ(png.err.find("libcairo"), std::string::npos) << "a PNG run loaded cairo";
    RunResult svg = runIn(folder, {"--no-wait", "-o", "chart.svg", "example.txt"},
                          Environment{{"LD_DEBUG=libs"}, {"DISPLAY"}});
    EXPECT_EQ(svg.status, 0);
    EXPECT_NE(svg.err.find("libcairo.so.2"), std::string::npos);

    // A cairo that is no library: the picture is not saved, said once, status 2.
    ScratchFolder broken;
    std::ofstream(broken / "libcairo.so.2") << std::string(4096, '#');
    RunResult lacking = runIn(folder, {"--no-wait", "-o", "lost.svg", "example.txt"},
                              Environment{{"LD_LIBRARY_PATH=" + broken.path()}, {"DISPLAY"}});
    EXPECT_EQ(lacking.status, 2);
    EXPECT_EQ(lacking.out, exampleReport);
    EXPECT_NE(lacking.err.find("histogram: the SVG and PDF pictures are written by cairo, which cannot be loaded ("),
              std::string::npos)
        << lacking.err;
    EXPECT_NE(lacking.err.find("could not be saved as lost.svg: Can not access a needed shared library\n"),
              std::string::npos)
        << lacking.err;
    EXPECT_EQ(folder.read("lost.svg"), "") << "a partial picture was left";
}

}  // namespace
