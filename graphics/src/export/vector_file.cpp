#include "export/vector_file.h"

#include "export/cairo_calls.h"
#include "escape.h"
#include "notice.h"
#include "picture/palette.h"
#include "picture/text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <unistd.h>
#include <utility>

namespace {

// Where cairo's output goes, and the first failure writing it.
struct Output {
    const ByteSink &sink;
    int failure = 0;
};

cairo_status_t writeOut(void *closure, const unsigned char *data, unsigned int length)
{
    Output &out = *static_cast<Output *>(closure);
    if (out.failure == 0)
        out.failure = out.sink(data, length);
    return out.failure == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Draws the recorded shapes with cairo, each where the rasteriser put its
// pixels: a pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1).
class VectorPainter {
public:
    VectorPainter(const CairoCalls &cairo, cairo_t *context) : cairo(cairo), context(context) {}
    ~VectorPainter()
    {
        for (auto &entry : patterns)
            cairo.cairo_pattern_destroy(entry.second);
    }
    VectorPainter(const VectorPainter &) = delete;
    VectorPainter &operator=(const VectorPainter &) = delete;

    void background(int width, int height)
    {
        color(0);
        cairo.cairo_rectangle(context, 0, 0, width, height);
        cairo.cairo_fill(context);
    }

    void draw(const DrawnShape &shape)
    {
        switch (shape.kind) {
        case DrawnShape::aLine:
            line(shape.x1, shape.y1, shape.x2, shape.y2, shape.lineStyle, shape.color);
            break;
        case DrawnShape::aRectangle:
            outline(shape.x1, shape.y1, shape.x2, shape.y2, shape.lineStyle, shape.color);
            break;
        case DrawnShape::aBar: {
            fill(shape.x1, shape.y1, shape.x2, shape.y2, shape.fillPattern, shape.fillColor);
            break;
        }
        case DrawnShape::aBar3d:
            bar3d(shape);
            break;
        case DrawnShape::aText:
            text(shape);
            break;
        }
    }

private:
    const CairoCalls &cairo;
    cairo_t *context;
    std::map<std::pair<int, int>, cairo_pattern_t *> patterns;  // by fill pattern and colour

    void color(int bgi)
    {
        const Rgb rgb = paletteColor(colorNumber(bgi));
        cairo.cairo_set_source_rgb(context, rgb.red / 255.0, rgb.green / 255.0, rgb.blue / 255.0);
    }

    // A line as the rasteriser draws it: each pixel of its centre line
    // widened across its minor axis to its thickness, from its first pixel
    // to its last.
    void line(long long x1, long long y1, long long x2, long long y2, const LineStyle &style, int bgiColor)
    {
        const double thickness = std::max(style.thickness, 1);
        const bool xMajor = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
        // An odd width is centred on the pixel, an even one on its edge
        // where the extra pixel lies before it.
        const double across = style.thickness % 2 ? 0.5 : 0.0;
        double ax = double(x1) + (xMajor ? 0.5 : across), ay = double(y1) + (xMajor ? across : 0.5);
        double bx = double(x2) + (xMajor ? 0.5 : across), by = double(y2) + (xMajor ? across : 0.5);
        double dx = bx - ax, dy = by - ay;
        const double length = std::sqrt(dx * dx + dy * dy);
        const double ux = length > 0 ? dx / length : 1, uy = length > 0 ? dy / length : 0;
        // Half a pixel past each end centre, as the end pixels reach.
        ax -= ux * 0.5;
        ay -= uy * 0.5;
        bx += ux * 0.5;
        by += uy * 0.5;
        // Lines of one colour, width and dash go into one path, written once.
        const Stroke stroke{bgiColor, style.thickness, style.pattern};
        if (!stroking || !(stroke == pending)) {
            flush();
            dashes(style.pattern);
            color(bgiColor);
            cairo.cairo_set_line_width(context, thickness);
            cairo.cairo_set_line_cap(context, CAIRO_LINE_CAP_BUTT);
            pending = stroke;
            stroking = true;
        }
        cairo.cairo_move_to(context, ax, ay);
        cairo.cairo_line_to(context, bx, by);
    }

public:
    // Strokes the lines drawn so far.
    void flush()
    {
        if (stroking)
            cairo.cairo_stroke(context);
        stroking = false;
    }

private:
    struct Stroke {
        int color, thickness;
        std::uint16_t pattern;
        bool operator==(const Stroke &other) const
        {
            return color == other.color && thickness == other.thickness && pattern == other.pattern;
        }
    };
    Stroke pending{};
    bool stroking = false;  // lines wait in the path for their stroke

    // The dashes of a 16-bit line pattern, a bit a pixel, bit 15 first.
    void dashes(std::uint16_t pattern)
    {
        if (pattern == 0xFFFF) {
            cairo.cairo_set_dash(context, nullptr, 0, 0);
            return;
        }
        double runs[16];
        int count = 0;
        double offset = 0;
        bool on = true;
        for (int bit = 15; bit >= 0;) {
            int run = 0;
            bool set = pattern & (1u << bit);
            if (count == 0 && !set && on) {
                // A pattern that starts with a gap: its first dash comes later.
                while (bit >= 0 && !(pattern & (1u << bit))) {
                    ++run;
                    --bit;
                }
                offset = 16 - run;
                continue;
            }
            while (bit >= 0 && bool(pattern & (1u << bit)) == set) {
                ++run;
                --bit;
            }
            runs[count++] = run;
            on = !on;
        }
        if (count % 2)
            runs[count++] = 0;
        cairo.cairo_set_dash(context, runs, count, offset);
    }

    void outline(long long left, long long top, long long right, long long bottom, const LineStyle &style,
                 int bgiColor)
    {
        line(left, top, right, top, style, bgiColor);
        line(right, top, right, bottom, style, bgiColor);
        line(right, bottom, left, bottom, style, bgiColor);
        line(left, bottom, left, top, style, bgiColor);
    }

    // A rectangle's pixels (inclusive corners) in a fill pattern: its set
    // bits in the colour, its clear ones black, anchored to the picture.
    void fill(int left, int top, int right, int bottom, int pattern, int bgiColor)
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
        flush();
        const std::uint8_t *rows = fillPattern(pattern);
        bool solid = true;
        for (int row = 0; row < 8; ++row)
            solid = solid && rows[row] == 0xFF;
        if (solid)
            color(bgiColor);
        else
            cairo.cairo_set_source(context, patternOf(pattern, bgiColor));
        cairo.cairo_rectangle(context, left, top, double(right) - left + 1, double(bottom) - top + 1);
        cairo.cairo_fill(context);
    }

    // An 8 by 8 pixel pattern that repeats, one for each pattern and colour.
    cairo_pattern_t *patternOf(int pattern, int bgiColor)
    {
        auto known = patterns.find({pattern, bgiColor});
        if (known != patterns.end())
            return known->second;
        cairo_surface_t *tile = cairo.cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
        cairo.cairo_surface_flush(tile);
        unsigned char *data = cairo.cairo_image_surface_get_data(tile);
        const int stride = cairo.cairo_image_surface_get_stride(tile);
        const std::uint8_t *rows = fillPattern(pattern);
        const Rgb set = paletteColor(colorNumber(bgiColor)), clear = paletteColor(0);
        for (int y = 0; data && y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const Rgb &rgb = rows[y] & (0x80 >> x) ? set : clear;
                std::uint32_t pixel = std::uint32_t(rgb.red) << 16 | std::uint32_t(rgb.green) << 8 | rgb.blue;
                std::memcpy(data + y * stride + x * 4, &pixel, 4);
            }
        cairo.cairo_surface_mark_dirty(tile);
        cairo_pattern_t *repeated = cairo.cairo_pattern_create_for_surface(tile);
        cairo.cairo_surface_destroy(tile);
        cairo.cairo_pattern_set_extend(repeated, CAIRO_EXTEND_REPEAT);
        cairo.cairo_pattern_set_filter(repeated, CAIRO_FILTER_NEAREST);
        patterns[{pattern, bgiColor}] = repeated;
        return repeated;
    }

    // As drawBar3d draws it: the face filled and outlined, its side and top
    // receding depth to the right and depth / 2 upwards.
    void bar3d(const DrawnShape &bar)
    {
        int left = std::min(bar.x1, bar.x2), right = std::max(bar.x1, bar.x2);
        int top = std::min(bar.y1, bar.y2), bottom = std::max(bar.y1, bar.y2);
        fill(left, top, right, bottom, bar.fillPattern, bar.fillColor);
        outline(left, top, right, bottom, bar.lineStyle, bar.color);
        const long long l = left, t = top, r = right, b = bottom, dx = bar.depth, dy = bar.depth / 2;
        line(r, b, r + dx, b - dy, bar.lineStyle, bar.color);
        line(r + dx, b - dy, r + dx, t - dy, bar.lineStyle, bar.color);
        if (bar.withTop) {
            line(l, t, l + dx, t - dy, bar.lineStyle, bar.color);
            line(l + dx, t - dy, r + dx, t - dy, bar.lineStyle, bar.color);
            line(r, t, r + dx, t - dy, bar.lineStyle, bar.color);
        }
    }

    // Text as its glyphs' outlines, filled, in the same face and size.
    void text(const DrawnShape &shape)
    {
        struct Path : OutlineSink {
            const CairoCalls &cairo;
            cairo_t *context;
            Path(const CairoCalls &cairo, cairo_t *context) : cairo(cairo), context(context) {}
            // An eighth of a pixel is finer than the outlines' hinting: the
            // numbers written stay short.
            static double snapped(double value) { return std::round(value * 8) / 8; }
            void moveTo(double x, double y) override { cairo.cairo_move_to(context, snapped(x), snapped(y)); }
            void lineTo(double x, double y) override { cairo.cairo_line_to(context, snapped(x), snapped(y)); }
            void curveTo(double x1, double y1, double x2, double y2, double x3, double y3) override
            {
                cairo.cairo_curve_to(context, snapped(x1), snapped(y1), snapped(x2), snapped(y2), snapped(x3),
                                     snapped(y3));
            }
            void closePath() override { cairo.cairo_close_path(context); }
        } path(cairo, context);
        flush();
        cairo.cairo_new_path(context);
        traceText(shape.x1, shape.y1, shape.characters.c_str(), shape.font, shape.charSize, shape.upright, path);
        color(shape.color);
        cairo.cairo_fill(context);
    }
};

}  // namespace

int writeVectorPicture(Surface &surface, const ByteSink &sink, VectorFormat format)
{
    std::string failure;
    const CairoCalls *cairo = loadCairo(failure);
    if (!cairo) {
        notice("the SVG and PDF pictures are written by cairo, which cannot be loaded (%s)",
               escaped(failure.c_str()).c_str());
        return ELIBACC;
    }
    Output out{sink};
    std::lock_guard<std::mutex> guard(surface.lock);
    if (!surface.record.complete)
        return EOVERFLOW;
    const int width = surface.frame.width, height = surface.frame.height;
    cairo_surface_t *document =
        format == VectorFormat::svg
            ? cairo->cairo_svg_surface_create_for_stream(writeOut, &out, width, height)
            : cairo->cairo_pdf_surface_create_for_stream(writeOut, &out, width, height);
    if (format == VectorFormat::svg)
        cairo->cairo_svg_surface_set_document_unit(document, CAIRO_SVG_UNIT_PX);
    cairo_t *context = cairo->cairo_create(document);
    {
        VectorPainter painter(*cairo, context);
        painter.background(width, height);
        for (const DrawnShape &shape : surface.record.shapes)
            painter.draw(shape);
        painter.flush();
    }
    const cairo_status_t drawn = cairo->cairo_status(context);
    cairo->cairo_destroy(context);
    cairo->cairo_surface_finish(document);
    const cairo_status_t finished = cairo->cairo_surface_status(document);
    cairo->cairo_surface_destroy(document);
    if (out.failure != 0)
        return out.failure;
    if (drawn == CAIRO_STATUS_NO_MEMORY || finished == CAIRO_STATUS_NO_MEMORY)
        return ENOMEM;
    return drawn == CAIRO_STATUS_SUCCESS && finished == CAIRO_STATUS_SUCCESS ? 0 : EIO;
}
