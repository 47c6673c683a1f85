#include "picture/text.h"

#include "picture/font_lookup.h"

#include "graphics.h"
#include "escape.h"
#include "notice.h"
#include "shared_library.h"
#include "utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <mutex>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The face of a BGI font: a file found when the library was built, so that
// text looks the same on every machine and no font scan is needed; only when
// that file is missing is fontconfig asked for the family. The decorative
// fonts use a serif face, all others a sans-serif one.
struct FaceChoice {
    const char *path;
    const char *family;
};

FaceChoice faceFor(int font)
{
    switch (font) {
    case TRIPLEX_FONT:
    case GOTHIC_FONT: return {GRAPHICS_SERIF_FACE, "serif"};
    default: return {GRAPHICS_SANS_FACE, "sans-serif"};
    }
}

// Character size 2 gives an em of 19 pixels: text about 21 pixels high and
// 12 pixels wide per character.
int pixelSizeFor(int charSize)
{
    charSize = std::clamp(charSize, 1, 10);
    return (19 * charSize + 1) / 2;
}

struct LoadedFace {
    std::string family;
    FT_Face face = nullptr;  // null when the family could not be loaded
    int pixelSize = 0;       // the size the face is set to
    std::string failure;     // why the face there is could not be loaded; "" when there is none
};

// A rendered glyph, kept so that each character is rasterised once per size.
struct Glyph {
    int left = 0, top = 0;  // the bitmap's place from the pen and the baseline
    long long advance = 0;
    unsigned width = 0, rows = 0, pitch = 0;
    std::vector<unsigned char> bits;  // one bit per pixel, bit 7 leftmost
};

using GlyphKey = std::tuple<FT_Face, int, unsigned long>;

// Where a pixel of a line of text lands: where it stands, or, upright, turned
// a quarter left within a box whose top-left corner is the line's start.
struct LinePlacement {
    long long x, y;             // the line's top-left corner
    bool upright = false;
    long long length = 0;       // the line's width, upright

    void at(long long across, long long down, long long &pictureX, long long &pictureY) const
    {
        pictureX = upright ? x + down : x + across;
        pictureY = upright ? y + length - 1 - across : y + down;
    }
};

// Copies a glyph's pixels into the picture with its bitmap's corner at
// (left, top) of the line, as place turns the line.
void paintGlyph(Framebuffer &frame, const Glyph &glyph, long long left, long long top, const LinePlacement &place,
                int color, Rect &changed)
{
    for (unsigned row = 0; row < glyph.rows; ++row) {
        const unsigned char *bits = glyph.bits.data() + std::size_t(row) * glyph.pitch;
        for (unsigned column = 0; column < glyph.width; ++column) {
            if (!(bits[column >> 3] & (0x80 >> (column & 7))))
                continue;
            long long x, y;
            place.at(left + column, top + row, x, y);
            if (x < 0 || x >= frame.width || y < 0 || y >= frame.height)
                continue;
            frame.at(int(x), int(y)) = std::uint8_t(color);
            changed.add(Rect{int(x), int(y), int(x) + 1, int(y) + 1});
        }
    }
}

// Faces are loaded once per family and kept for the life of the process.
// Each public call takes the cache's own lock.
class FontCache {
public:
    Rect draw(Framebuffer &frame, int x, int y, const char *text, int font, int charSize, int color, bool upright)
    {
        Rect changed;
        std::lock_guard<std::mutex> guard(lock);
        LoadedFace *loaded = sizedFace(faceFor(font).family, pixelSizeFor(charSize));
        if (!loaded)
            return changed;

        const LinePlacement place{x, y, upright, upright ? width(*loaded, text) : 0};
        const long long baseline = (loaded->face->size->metrics.ascender + 63) >> 6;
        // Past the picture's edge nothing more shows: along a horizontal line
        // its right edge, along an upright one its top.
        const long long farthest = upright ? y + place.length : frame.width - (long long)x;
        long long pen = 0;
        for (const char *next = text; *next && pen < farthest;) {
            const Glyph *shape = glyph(*loaded, utf8Decode(next));
            if (!shape)
                continue;
            paintGlyph(frame, *shape, pen + shape->left, baseline - shape->top, place, color, changed);
            pen += shape->advance;
        }
        return changed;
    }

    void trace(int x, int y, const char *text, int font, int charSize, bool upright, OutlineSink &sink)
    {
        std::lock_guard<std::mutex> guard(lock);
        LoadedFace *loaded = sizedFace(faceFor(font).family, pixelSizeFor(charSize));
        if (!loaded)
            return;
        const LinePlacement place{x, y, upright, upright ? width(*loaded, text) : 0};
        const double baseline = double((loaded->face->size->metrics.ascender + 63) >> 6);
        // A point of a glyph (26.6 units from its origin on the baseline, y
        // up) where its pixel would stand, turned as the text is.
        struct Tracer {
            OutlineSink &sink;
            const LinePlacement &place;
            double pen, baseline;
            double lastX = 0, lastY = 0;  // the outline's current point, in the glyph's units
            bool started = false;         // a contour of this glyph is open

            void at(double x, double y, double &pictureX, double &pictureY) const
            {
                const double across = pen + x / 64.0, down = baseline - y / 64.0;
                pictureX = place.upright ? double(place.x) + down : double(place.x) + across;
                pictureY = place.upright ? double(place.y + place.length) - across : double(place.y) + down;
            }
            void moveTo(const FT_Vector &to)
            {
                // Each contour after the first starts where the last one closed.
                if (started)
                    sink.closePath();
                started = true;
                double x, y;
                at(double(to.x), double(to.y), x, y);
                sink.moveTo(x, y);
                lastX = double(to.x);
                lastY = double(to.y);
            }
            void lineTo(const FT_Vector &to)
            {
                double x, y;
                at(double(to.x), double(to.y), x, y);
                sink.lineTo(x, y);
                lastX = double(to.x);
                lastY = double(to.y);
            }
            // Control points in the glyph's units.
            void curveTo(double x1, double y1, double x2, double y2, const FT_Vector &to)
            {
                double ax, ay, bx, by, cx, cy;
                at(x1, y1, ax, ay);
                at(x2, y2, bx, by);
                at(double(to.x), double(to.y), cx, cy);
                sink.curveTo(ax, ay, bx, by, cx, cy);
                lastX = double(to.x);
                lastY = double(to.y);
            }
        } tracer{sink, place, 0, baseline};
        FT_Outline_Funcs funcs = {};
        funcs.move_to = [](const FT_Vector *to, void *user) {
            static_cast<Tracer *>(user)->moveTo(*to);
            return 0;
        };
        funcs.line_to = [](const FT_Vector *to, void *user) {
            static_cast<Tracer *>(user)->lineTo(*to);
            return 0;
        };
        funcs.conic_to = [](const FT_Vector *control, const FT_Vector *to, void *user) {
            auto &t = *static_cast<Tracer *>(user);
            // A quadratic curve as the cubic one that draws it.
            const double cx = double(control->x), cy = double(control->y);
            t.curveTo(t.lastX + 2.0 / 3.0 * (cx - t.lastX), t.lastY + 2.0 / 3.0 * (cy - t.lastY),
                      double(to->x) + 2.0 / 3.0 * (cx - double(to->x)), double(to->y) + 2.0 / 3.0 * (cy - double(to->y)),
                      *to);
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector *control1, const FT_Vector *control2, const FT_Vector *to, void *user) {
            static_cast<Tracer *>(user)->curveTo(double(control1->x), double(control1->y), double(control2->x),
                                                 double(control2->y), *to);
            return 0;
        };
        for (const char *next = text; *next;) {
            const unsigned long code = utf8Decode(next);
            // The advance the pixels were drawn with, from the rendered glyph.
            const Glyph *shape = glyph(*loaded, code);
            if (!shape)
                continue;
            FT_Face face = loaded->face;
            if (FT_Load_Char(face, code, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) == 0 &&
                face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                tracer.started = false;
                FT_Outline_Decompose(&face->glyph->outline, &funcs, &tracer);
                if (tracer.started)
                    sink.closePath();
            }
            tracer.pen += double(shape->advance);
        }
    }

    int measure(const char *text, int font, int charSize)
    {
        std::lock_guard<std::mutex> guard(lock);
        LoadedFace *loaded = sizedFace(faceFor(font).family, pixelSizeFor(charSize));
        return loaded ? int(std::min(width(*loaded, text), 1000000000LL)) : 0;
    }

    ~FontCache()
    {
        for (LoadedFace &loaded : faces)
            if (loaded.face)
                FT_Done_Face(loaded.face);
        if (library)
            FT_Done_FreeType(library);
    }

    // Loads a choice's face, once; false when it was tried just now and
    // failed, with why in failure ("" when there is no face at all).
    bool load(const FaceChoice &choice, std::string &failure)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (loadedFace(choice.family))
            return true;
        LoadedFace loaded;
        loaded.family = choice.family;
        loaded.face = openFace(choice, loaded.failure);
        faces.push_back(loaded);
        failure = loaded.failure;
        return loaded.face != nullptr;
    }

    // Loads a face ahead from its file, quietly; a face that does not open
    // so is left to load, which says why.
    void prepare(const FaceChoice &choice)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::string failure;
        if (loadedFace(choice.family) || !started(failure))
            return;
        FT_Error error = 0;
        FT_Face face = open(choice.path, 0, error);
        if (!face)
            return;
        LoadedFace loaded;
        loaded.family = choice.family;
        loaded.face = face;
        try {
            faces.push_back(loaded);
        } catch (...) {
            FT_Done_Face(face);
            throw;
        }
    }

private:
    std::mutex lock;  // guards everything below
    FT_Library library = nullptr;
    FontLookup lookup;  // fontconfig, only when a face file is missing
    std::list<LoadedFace> faces;  // a list keeps pointers to its entries valid
    std::map<GlyphKey, Glyph> glyphs;

    // The sum of a text's advances in a sized face.
    long long width(const LoadedFace &loaded, const char *text)
    {
        long long sum = 0;
        for (const char *next = text; *next;)
            if (const Glyph *shape = glyph(loaded, utf8Decode(next)))
                sum += shape->advance;
        return sum;
    }

    LoadedFace *loadedFace(const char *family)
    {
        for (LoadedFace &loaded : faces)
            if (loaded.family == family)
                return &loaded;
        return nullptr;
    }

    // The loaded face of a family at a pixel size; null when there is none.
    LoadedFace *sizedFace(const char *family, int pixelSize)
    {
        LoadedFace *found = loadedFace(family);
        if (!found || !found->face)
            return nullptr;
        if (found->pixelSize != pixelSize) {
            if (FT_Set_Pixel_Sizes(found->face, 0, FT_UInt(pixelSize)) != 0)
                return nullptr;
            found->pixelSize = pixelSize;
        }
        return found;
    }

    // The glyph of a character in a face at its current size; null when the
    // face cannot render it.
    const Glyph *glyph(const LoadedFace &loaded, unsigned long code)
    {
        GlyphKey key{loaded.face, loaded.pixelSize, code};
        auto known = glyphs.find(key);
        if (known != glyphs.end())
            return &known->second;
        FT_Face face = loaded.face;
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            return nullptr;
        FT_GlyphSlot slot = face->glyph;
        Glyph glyph;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.advance = (slot->advance.x + 32) >> 6;
        const FT_Bitmap &bitmap = slot->bitmap;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO && bitmap.pitch > 0) {
            glyph.width = bitmap.width;
            glyph.rows = bitmap.rows;
            glyph.pitch = unsigned(bitmap.pitch);
            glyph.bits.assign(bitmap.buffer, bitmap.buffer + std::size_t(glyph.pitch) * glyph.rows);
        }
        return &glyphs.emplace(key, std::move(glyph)).first->second;
    }

    // The face the library was built with; fontconfig only when its file is
    // missing. A face that is there but cannot be loaded (short of memory
    // or of descriptors) is a failure of its own, with failure saying why:
    // fontconfig, which needs both, is then not the way out.
    FT_Face openFace(const FaceChoice &choice, std::string &failure)
    {
        if (!started(failure))
            return nullptr;
        FT_Error error = 0;
        if (FT_Face face = open(choice.path, 0, error))
            return face;
        if (*choice.path && access(choice.path, F_OK) == 0) {
            failure = whyNotOpened(choice.path, error);
            return nullptr;
        }
        std::string path;
        int index = 0;
        return lookup.find(choice.family, path, index, failure) ? open(path.c_str(), index, error) : nullptr;
    }

    // Starts FreeType, once; false, with why in failure, when it cannot.
    bool started(std::string &failure)
    {
        if (library)
            return true;
        FT_Error error = FT_Init_FreeType(&library);
        if (error == 0)
            return true;
        library = nullptr;
        failure = error == FT_Err_Out_Of_Memory ? "out of memory" : "the font library cannot start";
        return false;
    }

    // Why a face file that is there could not be loaded.
    static std::string whyNotOpened(const char *path, FT_Error error)
    {
        if (error == FT_Err_Out_Of_Memory)
            return "out of memory";
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::strerror(errno);
        struct stat status;
        std::size_t size = fstat(fd, &status) == 0 ? std::size_t(status.st_size) : 0;
        close(fd);
        // FreeType gives "unknown format" also when each of its drivers ran
        // short of memory: room for the file and as much again tells the two apart.
        void *room = std::malloc(2 * size + 65536);
        if (!room)
            return "out of memory";
        std::free(room);
        return "not a font FreeType can read";
    }

    // A scalable face from a file; null, with FreeType's error, when there is none.
    FT_Face open(const char *path, int index, FT_Error &error)
    {
        FT_Face face = nullptr;
        if (!*path || (error = FT_New_Face(library, path, index, &face)) != 0)
            return nullptr;
        if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            return nullptr;
        }
        return face;
    }
};

FontCache &fontCache()
{
    static FontCache cache;
    return cache;
}

}  // namespace

void loadFont(int font)
{
    FaceChoice choice = faceFor(font);
    std::string failure;
    if (fontCache().load(choice, failure))
        return;
    if (failure.empty())
        notice("no font found for \"%s\"; its text is not drawn", escaped(choice.family).c_str());
    else
        notice("the font for \"%s\" cannot be loaded (%s); its text is not drawn", escaped(choice.family).c_str(),
               failure.c_str());
}

void prepareFont(int font)
{
    try {
        fontCache().prepare(faceFor(font));
    } catch (const std::bad_alloc &) {
        // Short of memory: loadFont tries again when the face is needed, and says so.
    }
}

void traceText(int x, int y, const char *text, int font, int charSize, bool upright, OutlineSink &sink)
{
    if (text && *text)
        fontCache().trace(x, y, text, font, charSize, upright, sink);
}

int measureText(const char *text, int font, int charSize)
{
    return text ? fontCache().measure(text, font, charSize) : 0;
}

Rect drawText(Framebuffer &frame, int x, int y, const char *text, int font, int charSize, int color, bool upright)
{
    if (!text || !*text)
        return Rect{};
    return fontCache().draw(frame, x, y, text, font, charSize, color, upright);
}
