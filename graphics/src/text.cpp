/*
 * Draws a UTF-8 string into the framebuffer with FreeType glyphs of one bit per pixel, using font
 * files that Fontconfig picks. drawText turns the font number into a family name, gets that
 * family's face from a process-wide cache, sets its size, then decodes, renders and paints one
 * character after another while a pen moves right. The rectangle it returns grows only by pixels
 * really set inside the picture. A face carries its current size and glyph with it, so the cache's
 * lock is held from the lookup until the last glyph is painted.
 */
#include "text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Fontconfig patterns for the BGI fonts: the sans-serif font and anything
// unknown use a sans-serif face, the decorative ones a serif face.
const char *familyFor(int font)
{
    switch (font) {
    case 0: return "monospace";
    case 1:
    case 4: return "serif";
    default: return "sans-serif";
    }
}

// Character size 2 gives an em of 19 pixels: text about 21 pixels high and
// 12 pixels wide per character.
int pixelSizeFor(int charSize)
{
    charSize = std::clamp(charSize, 1, 10);
    // Adding 1 rounds halves up: size 1 gives 10, size 2 gives 19, size 3 gives 29. The clamp
    // above makes 0 and negative sizes count as 1, and 95 is the largest result.
    return (19 * charSize + 1) / 2;
}

struct LoadedFace {
    std::string family;
    FT_Face face = nullptr;  // null when the family could not be loaded
};

// Faces are loaded once per family and kept for the life of the process.
class FontCache {
public:
    // Taken by the caller, not by face(), because it must also cover the use of the returned face.
    std::mutex lock;

    FT_Face face(const char *family)
    {
        for (const LoadedFace &loaded : faces)
            if (loaded.family == family)
                return loaded.face;
        FT_Face face = load(family);
        // A failed load is stored as null too, so the search and the notice below happen once per
        // family.
        faces.push_back(LoadedFace{family, face});
        if (!face)
            std::fprintf(stderr, "graphics: no font found for \"%s\"; its text is not drawn\n", family);
        return face;
    }

    ~FontCache()
    {
        // Faces go before the library: FT_Done_FreeType releases the faces still open, and their
        // pointers would then dangle.
        for (LoadedFace &loaded : faces)
            if (loaded.face)
                FT_Done_Face(loaded.face);
        if (library)
            FT_Done_FreeType(library);
    }

private:
    FT_Library library = nullptr;
    std::vector<LoadedFace> faces;

    FT_Face load(const char *family)
    {
        if (!library && FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return nullptr;
        }
        std::string path;
        int index = 0;
        if (!findFile(family, path, index))
            return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), index, &face) != 0)
            return nullptr;
        // Fontconfig returns the nearest match, which need not honour the request for a scalable
        // font; a bitmap-only face could not take arbitrary pixel sizes.
        if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            return nullptr;
        }
        return face;
    }

    static bool findFile(const char *family, std::string &path, int &index)
    {
        FcConfig *config = FcInitLoadConfigAndFonts();
        if (!config)
            return false;
        bool found = false;
        FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(family));
        if (pattern) {
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            // FcFontMatch expects both substitutions to have been applied to the pattern first.
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern *match = FcFontMatch(config, pattern, &result);
            FcChar8 *file = nullptr;
            if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                // The string belongs to the match, so it is copied before the match is destroyed.
                path = reinterpret_cast<const char *>(file);
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
                    index = 0;
                found = true;
            }
            if (match)
                FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
        FcConfigDestroy(config);
        return found;
    }
};

FontCache &fontCache()
{
    static FontCache cache;
    return cache;
}

// Decodes the next UTF-8 character; malformed bytes give U+FFFD one by one.
unsigned long nextCharacter(const unsigned char *&text)
{
    unsigned char lead = *text++;
    if (lead < 0x80)
        return lead;
    // Continuation bytes, the overlong leads 0xC0 and 0xC1, and leads from 0xF5 up, beyond
    // U+10FFFF, get -1.
    int extra = lead >= 0xF5 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (extra < 0)
        return 0xFFFD;
    // The mask keeps the lead's payload bits. For E2 82 AC, extra is 2 and the lead gives 2; the
    // loop makes that 0x82, then 0x20AC.
    unsigned long code = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // The terminating zero fails this test as well, so a cut-off sequence is not read past the
        // string's end. Only the lead has been consumed here, and decoding resumes at the byte
        // after it.
        if ((text[i] & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (text[i] & 0x3F);
    }
    text += extra;
    return code;
}

// Copies a monochrome glyph bitmap into the picture at (left, top).
void paintGlyph(Framebuffer &frame, const FT_Bitmap &bitmap, long long left, long long top, int color,
                Rect &changed)
{
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        long long y = top + row;
        if (y < 0 || y >= frame.height)
            continue;
        const unsigned char *bits = bitmap.buffer + (long long)row * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            long long x = left + column;
            // The leftmost pixel is a byte's highest bit: column 10 tests 0x20 in bits[1].
            if (x < 0 || x >= frame.width || !(bits[column >> 3] & (0x80 >> (column & 7))))
                continue;
            frame.at(int(x), int(y)) = std::uint8_t(color);
            changed.add(Rect{int(x), int(y), int(x) + 1, int(y) + 1});
        }
    }
}

}  // namespace

Rect drawText(Framebuffer &frame, int x, int y, const char *text, int font, int charSize, int color)
{
    Rect changed;
    if (!text || !*text)
        return changed;
    FontCache &cache = fontCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    FT_Face face = cache.face(familyFor(font));
    if (!face || FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSizeFor(charSize))) != 0)
        return changed;

    // FreeType's metrics are in 64ths of a pixel; adding 63 rounds up, so an ascender of 1000 puts
    // the baseline 16 pixels below y.
    long long baseline = (long long)y + ((face->size->metrics.ascender + 63) >> 6);
    long long pen = x;
    // Stops once the pen reaches the right edge, while text starting left of the picture is walked
    // until it comes into view.
    for (auto *next = reinterpret_cast<const unsigned char *>(text); *next && pen < frame.width;) {
        unsigned long code = nextCharacter(next);
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            continue;
        FT_GlyphSlot glyph = face->glyph;
        if (glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
            paintGlyph(frame, glyph->bitmap, pen + glyph->bitmap_left, baseline - glyph->bitmap_top, color,
                       changed);
        // Rounds the advance to the nearest pixel: 600 moves the pen by 9.
        pen += (glyph->advance.x + 32) >> 6;
    }
    return changed;
}
