// The BGI calls: a registry of windows, each with its picture, its drawing
// state and, when a display is there, the thread that shows it.
//
// Inside the library a function that can fail returns "" when it worked or
// the reason in words, and whoever tells the person (a notice) is its
// caller; png_file's writePicture gives an errno value, as writepicture does.
//
// Every lock of the library, in the order they nest (never the other way):
//   1. the notices' lock (notice.cpp), held while a notice is written, and
//      the prompt line's (the program's notice hook) under it;
//   2. the registry's (here), which a wait for a descriptor takes to find
//      the close descriptor, so also under 1;
//   3. a window's surface lock (surface.h): by drawing calls under 2, alone
//      by the window's thread as it sends and by picture writes;
//   4. the font cache's (text.cpp): by drawText under 2 and 3, by a vector
//      picture's text under 3, alone to load a face, whose notice follows
//      once it is let go.
// Always taken alone: a window's link (window_link.cpp), which a drawing
// call takes after letting 2 and 3 go, and under which a display that does
// not answer has its socket shut down; and the key queue's (keys.cpp).
// Only a window's thread makes, uses and ends its display connection, and
// every thread of a window is joined when it closes; no code of ours runs
// inside libxcb's own lock.
#include "graphics.h"

#include "escape.h"
#include "display/keys.h"
#include "notice.h"
#include "picture/palette.h"
#include "export/picture_bytes.h"
#include "export/png_file.h"
#include "picture/raster.h"
#include "picture/surface.h"
#include "picture/text.h"
#include "display/window_thread.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// What a window does with what a person does in it: Ctrl+S keeps the
// picture as a file of its own; any other key is typed for getch: its
// character, or for a key without one 0 and then the low byte of its code.
void keyPressed(Surface &surface, const PressedKey &key)
{
    if (key.control && (key.symbol == 's' || key.symbol == 'S')) {
        savePictureAsNewFile(surface, "");
    } else if (key.character >= 0) {
        pushKey(key.character);
    } else {
        pushKey(0);
        pushKey(int(key.symbol & 0xFF));
    }
}

// The close button asks the program to end when the window was opened so;
// the program ends itself.
void askToEndOnClose(bool asksToEnd)
{
    if (asksToEnd)
        askProgramToEnd();
}

struct BgiWindow {
    BgiWindow(int width, int height, const char *title)
        : surface(std::make_shared<Surface>(width, height, title ? title : ""))
    {
    }

    // A window that is not on screen when it closes (never shown, or its
    // display lost on the way) is kept as a PNG file, so that its picture
    // can still be seen, unless the program keeps it itself.
    ~BgiWindow()
    {
        std::string whyNot = screen->closeWindow();
        if (whyNot.empty())
            return;
        bool owned;
        {
            std::lock_guard<std::mutex> guard(surface->lock);
            owned = surface->ownedByProgram;
        }
        if (!owned)
            savePictureAsNewFile(*surface, whyNot);
        else if (screen->unstarted())  // off screen for want of a thread, not of a display
            notice("%s; window \"%s\" was drawn off screen", whyNot.c_str(), escaped(surface->title.c_str()).c_str());
    }

    std::shared_ptr<Surface> surface;      // shared with the window's thread
    DrawingState state;
    std::shared_ptr<WindowThread> screen;  // on screen or off, never null
};

struct Registry {
    std::mutex lock;
    std::vector<std::unique_ptr<BgiWindow>> windows;  // indexed by window number; null once closed
    int current = -1;
    std::chrono::milliseconds displayWait = usualDisplayBound;  // for windows opened from now on
};

Registry &registry()
{
    // Windows still open when the process ends normally are closed here.
    static Registry windows;
    return windows;
}

// A window by its number (CURRENT_WINDOW: the current one), under the
// registry's lock; null when there is none.
BgiWindow *windowNumbered(Registry &windows, int window)
{
    if (window == CURRENT_WINDOW)
        window = windows.current;
    if (window < 0 || window >= int(windows.windows.size()))
        return nullptr;
    return windows.windows[std::size_t(window)].get();
}

BgiWindow *currentWindow(Registry &windows)
{
    return windowNumbered(windows, CURRENT_WINDOW);
}

// Changes the current window's drawing state; without a window nothing happens.
template <class Change>
void changeState(Change &&change)
{
    Registry &windows = registry();
    std::lock_guard<std::mutex> guard(windows.lock);
    if (BgiWindow *window = currentWindow(windows))
        change(window->state);
}

// Paints on the current window's picture under its lock, keeping the
// shape in its record and the change for the window's thread, which sends
// it to the display at once. A shape that hides all drawn before (hides
// says so) starts the record again, so that a window drawn again and again
// keeps a record of its last drawing only.
template <class Shape, class Paint, class Hides = std::nullptr_t>
void paint(Shape &&shape, Paint &&paintFrame, Hides hides = nullptr)
{
    std::shared_ptr<WindowThread> screen;
    unsigned long drawing;
    {
        Registry &windows = registry();
        std::lock_guard<std::mutex> guard(windows.lock);
        BgiWindow *window = currentWindow(windows);
        if (!window)
            return;
        std::lock_guard<std::mutex> surfaceGuard(window->surface->lock);
        Framebuffer &page = window->surface->drawnOn();
        if constexpr (!std::is_same_v<Hides, std::nullptr_t>)
            if (hides(page, window->state))
                window->surface->record = DrawingRecord();
        window->surface->record.add([&] { return shape(window->state); });
        Rect drawn = paintFrame(page, window->state);
        // A page not shown is drawn on without the window's knowing.
        if (drawn.empty() || &page != &window->surface->frame)
            return;
        if (window->surface->changed(drawn))
            screen = window->screen;
        drawing = window->surface->drawings;
    }
    // A window closed meanwhile has told its thread to stop; waking it
    // then does nothing.
    if (screen)
        screen->changesArrived(drawing);
}

}  // namespace

int initwindow(int width, int height, const char *title, int left, int top, bool, bool closeflag)
{
    // Limits that keep a picture's memory reasonable whatever is asked for.
    const int largestSide = 4096;
    width = std::clamp(width, 1, largestSide);
    height = std::clamp(height, 1, largestSide);

    Registry &windows = registry();
    std::chrono::milliseconds bound;
    {
        std::lock_guard<std::mutex> guard(windows.lock);
        bound = windows.displayWait;
    }
    auto window = std::make_unique<BgiWindow>(width, height, title);
    window->screen = WindowThread::start(window->surface, left, top, closeflag,
                                         WindowActions{keyPressed, askToEndOnClose}, bound);
    // While the display answers: the face is read from its file, which
    // writes nothing to standard error, the X library's until connected.
    if (window->screen->serving())
        prepareFont(window->state.font);
    // Drawing goes on while the display makes, maps and exposes the window:
    // the exposure sends all that was drawn by then.
    window->screen->waitUntilConnected();

    std::lock_guard<std::mutex> guard(windows.lock);
    windows.windows.push_back(std::move(window));
    windows.current = int(windows.windows.size()) - 1;
    return windows.current;
}

void closegraph(int window)
{
    // The windows are taken out under the lock and closed after it: closing
    // joins their threads and may write their pictures.
    std::vector<std::unique_ptr<BgiWindow>> closing;
    {
        Registry &windows = registry();
        std::lock_guard<std::mutex> guard(windows.lock);
        if (window == CURRENT_WINDOW)
            window = windows.current;
        for (int number = 0; number < int(windows.windows.size()); ++number) {
            if (window == ALL_WINDOWS || window == number) {
                closing.push_back(std::move(windows.windows[std::size_t(number)]));
                if (number == windows.current)
                    windows.current = -1;
            }
        }
    }
    closing.clear();
    // What the windows' threads could not write of their notices.
    writePendingNotices();
}

namespace {

// A window's surface or screen by its number; null when there is no such window.
template <class Part>
std::shared_ptr<Part> partOf(int window, std::shared_ptr<Part> BgiWindow::*part)
{
    Registry &windows = registry();
    std::lock_guard<std::mutex> guard(windows.lock);
    BgiWindow *found = windowNumbered(windows, window);
    return found ? found->*part : nullptr;
}

std::shared_ptr<Surface> surfaceOf(int window) { return partOf(window, &BgiWindow::surface); }
std::shared_ptr<WindowThread> screenOf(int window) { return partOf(window, &BgiWindow::screen); }

}  // namespace

int isonscreen(int window)
{
    std::shared_ptr<WindowThread> screen = screenOf(window);
    if (!screen)
        return 0;
    screen->waitUntilShown();
    return screen->onScreen() ? 1 : 0;
}

int waituntilshown(int window)
{
    std::shared_ptr<WindowThread> screen = screenOf(window);
    return screen && screen->waitUntilSent() ? 1 : 0;
}

int writepicture(int fd, int window)
{
    return writepictureas(fd, PNG_PICTURE, window);
}

// The surface is shared, so the picture is made after the registry's lock
// is released (a window closed meanwhile is written all the same), in
// memory under the surface's lock, and written outside it: a descriptor
// that takes its bytes slowly keeps neither drawing nor the window's thread
// waiting. A file size limit fails the write (EFBIG).
int writepictureas(int fd, int format, int window)
{
    std::shared_ptr<Surface> surface = surfaceOf(window);
    return surface ? writePictureTo(fd, *surface, format) : EBADF;
}

int getpicture(int format, unsigned char **bytes, unsigned long *size, int window)
{
    std::shared_ptr<Surface> surface = surfaceOf(window);
    return surface ? pictureInMemory(*surface, format, bytes, size) : EBADF;
}

void setdisplaywait(int milliseconds)
{
    Registry &windows = registry();
    std::lock_guard<std::mutex> guard(windows.lock);
    windows.displayWait = milliseconds > 0 ? std::chrono::milliseconds(milliseconds) : usualDisplayBound;
}

int displayset()
{
    return WindowThread::displayNamed() ? 1 : 0;
}

void ownpicture(int window)
{
    if (std::shared_ptr<Surface> surface = surfaceOf(window)) {
        std::lock_guard<std::mutex> guard(surface->lock);
        surface->ownedByProgram = true;
    }
}

void setcolor(int color)
{
    changeState([color](DrawingState &state) { state.color = colorNumber(color); });
}

void setlinestyle(int linestyle, unsigned upattern, int thickness)
{
    changeState([=](DrawingState &state) {
        state.line.pattern = linePattern(linestyle, upattern);
        state.line.thickness = std::max(thickness, 1);
    });
}

void setfillstyle(int pattern, int color)
{
    changeState([=](DrawingState &state) {
        state.fillPattern = pattern;
        state.fillColor = colorNumber(color);
    });
}

void settextstyle(int font, int direction, int charsize)
{
    changeState([=](DrawingState &state) {
        state.font = font;
        state.charSize = charsize;
        state.upright = direction == VERT_DIR;
    });
}

void line(int x1, int y1, int x2, int y2)
{
    paint([=](const DrawingState &state) { return shapeOf(DrawnShape::aLine, state, x1, y1, x2, y2); },
          [=](Framebuffer &frame, const DrawingState &state) {
              return drawLine(frame, x1, y1, x2, y2, state.line, state.color);
          });
}

void rectangle(int left, int top, int right, int bottom)
{
    paint([=](const DrawingState &state) { return shapeOf(DrawnShape::aRectangle, state, left, top, right, bottom); },
          [=](Framebuffer &frame, const DrawingState &state) {
              return drawRectangle(frame, left, top, right, bottom, state.line, state.color);
          });
}

void bar3d(int left, int top, int right, int bottom, int depth, int topflag)
{
    paint(
        [=](const DrawingState &state) {
            DrawnShape shape = shapeOf(DrawnShape::aBar3d, state, left, top, right, bottom);
            shape.depth = depth;
            shape.withTop = topflag != 0;
            return shape;
        },
        [=](Framebuffer &frame, const DrawingState &state) {
            BarFill fill{fillPattern(state.fillPattern), state.fillColor};
            return drawBar3d(frame, left, top, right, bottom, depth, topflag != 0, fill, state.line, state.color);
        });
}

void bar(int left, int top, int right, int bottom)
{
    paint([=](const DrawingState &state) { return shapeOf(DrawnShape::aBar, state, left, top, right, bottom); },
          [=](Framebuffer &frame, const DrawingState &state) {
              return fillRectangle(frame, left, top, right, bottom, fillPattern(state.fillPattern), state.fillColor,
                                   BLACK);
          },
          // A solid bar over the whole window hides all drawn before.
          [=](const Framebuffer &frame, const DrawingState &state) {
              return state.fillPattern == SOLID_FILL && left <= 0 && top <= 0 && right >= frame.width - 1 &&
                     bottom >= frame.height - 1;
          });
}

void outtextxy(int x, int y, const char *text)
{
    int font = DEFAULT_FONT;
    changeState([&font](DrawingState &state) { font = state.font; });
    loadFont(font);
    paint(
        [=](const DrawingState &state) {
            DrawnShape shape = shapeOf(DrawnShape::aText, state, x, y);
            shape.characters = text ? text : "";
            return shape;
        },
        [=](Framebuffer &frame, const DrawingState &state) {
            return drawText(frame, x, y, text, state.font, state.charSize, state.color, state.upright);
        });
}

int textwidth(const char *text)
{
    int font = DEFAULT_FONT, charSize = 1;
    changeState([&](DrawingState &state) {
        font = state.font;
        charSize = state.charSize;
    });
    loadFont(font);
    return measureText(text, font, charSize);
}

int measuretext(int font, int charsize, const char *text)
{
    loadFont(font);
    return measureText(text, font, charsize);
}

int getpixel(int x, int y)
{
    Registry &windows = registry();
    std::lock_guard<std::mutex> guard(windows.lock);
    BgiWindow *window = currentWindow(windows);
    if (!window || !window->surface->frame.contains(x, y))
        return BLACK;
    std::lock_guard<std::mutex> surfaceGuard(window->surface->lock);
    return window->surface->drawnOn().at(x, y);
}

void setactivepage(int page)
{
    Registry &windows = registry();
    std::lock_guard<std::mutex> guard(windows.lock);
    if (BgiWindow *window = currentWindow(windows)) {
        std::lock_guard<std::mutex> surfaceGuard(window->surface->lock);
        window->surface->activePage = page & 1;
    }
}

void setvisualpage(int page)
{
    // The page shown in one change: the window's thread sends what differs.
    std::shared_ptr<WindowThread> screen;
    unsigned long drawing = 0;
    {
        Registry &windows = registry();
        std::lock_guard<std::mutex> guard(windows.lock);
        BgiWindow *window = currentWindow(windows);
        if (!window)
            return;
        Surface &surface = *window->surface;
        std::lock_guard<std::mutex> surfaceGuard(surface.lock);
        if (!surface.show(page))
            return;
        surface.changed(Rect{0, 0, surface.frame.width, surface.frame.height});
        screen = window->screen;
        drawing = surface.drawings;
    }
    if (screen)
        screen->changesArrived(drawing);
}

void setnoticehook(void (*aroundNotice)(void (*writeNotice)(void *), void *notice))
{
    setNoticeHook(aroundNotice);
}

int kbhit()
{
    return keyWaiting();
}

int getch()
{
    return takeKey();
}

int keyfd()
{
    return keyDescriptor();
}

int closerequestfd()
{
    // Before the first window no close button can ask, and no descriptor
    // is spent on it.
    {
        Registry &windows = registry();
        std::lock_guard<std::mutex> guard(windows.lock);
        if (windows.windows.empty())
            return -1;
    }
    return closeDescriptor();
}
