// What was drawn on a window, call by call, with the drawing state each call
// used: the same drawing, kept so that it can be written again as a vector
// picture, sharp at any size.
#ifndef GRAPHICS_DRAWING_RECORD_H
#define GRAPHICS_DRAWING_RECORD_H

#include "graphics.h"
#include "picture/raster.h"

#include <new>
#include <string>
#include <vector>

struct DrawnShape {
    enum Kind { aLine, aRectangle, aBar3d, aBar, aText } kind = aLine;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a line's ends; a rectangle's or a bar's corners; a text's place
    int depth = 0;                     // bar3d
    bool withTop = false;              // bar3d
    int color = 0;                     // of lines, outlines and text
    LineStyle lineStyle;
    int fillPattern = 0, fillColor = 0;  // bars' faces
    int font = 0, charSize = 1;          // text
    bool upright = false;
    std::string characters;
};

// The drawing state a drawing call draws in: its colours, line, fill and text.
struct DrawingState {
    int color = WHITE;
    LineStyle line;
    int fillPattern = SOLID_FILL;
    int fillColor = WHITE;
    int font = DEFAULT_FONT;
    int charSize = 1;
    bool upright = false;  // VERT_DIR
};

// The shape a drawing call draws, with the state it draws in.
inline DrawnShape shapeOf(DrawnShape::Kind kind, const DrawingState &state, int x1, int y1, int x2 = 0, int y2 = 0)
{
    DrawnShape shape;
    shape.kind = kind;
    shape.x1 = x1;
    shape.y1 = y1;
    shape.x2 = x2;
    shape.y2 = y2;
    shape.color = state.color;
    shape.lineStyle = state.line;
    shape.fillPattern = state.fillPattern;
    shape.fillColor = state.fillColor;
    shape.font = state.font;
    shape.charSize = state.charSize;
    shape.upright = state.upright;
    return shape;
}

struct DrawingRecord {
    // A window drawn without end (an animation, say) keeps its first shapes
    // only; its picture can then be written as PNG alone.
    static const std::size_t mostShapes = 1 << 16;

    std::vector<DrawnShape> shapes;
    bool complete = true;

    // Keeps the shape that make() gives; short of memory, the drawing goes
    // on and only the vector picture is lost.
    template <class Make>
    void add(Make &&make) noexcept
    {
        if (!complete)
            return;
        try {
            if (shapes.size() < mostShapes)
                shapes.push_back(make());
            else
                complete = false;
        } catch (const std::bad_alloc &) {
            complete = false;
        }
    }
};

#endif
