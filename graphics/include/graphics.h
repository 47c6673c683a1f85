// A small BGI-style drawing library: windows of BGI colour numbers, drawn
// through the classic lower-case calls and shown in an X11 window that is
// served by a thread of its own. The calls follow C's ways: a call that can
// fail says so with a number (an errno value, or -1), and the library
// speaks to the person itself only in notices on standard error.
#ifndef GRAPHICS_H
#define GRAPHICS_H

enum colors {
    BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};

enum font_names { DEFAULT_FONT, TRIPLEX_FONT, SMALL_FONT, SANS_SERIF_FONT, GOTHIC_FONT };

// Text is drawn horizontally, or upright: turned a quarter left, so that it
// reads from the bottom up.
enum directions { HORIZ_DIR, VERT_DIR };

enum line_styles { SOLID_LINE, DOTTED_LINE, CENTER_LINE, DASHED_LINE, USERBIT_LINE };

enum line_widths { NORM_WIDTH = 1, THICK_WIDTH = 3 };

enum fill_patterns {
    EMPTY_FILL, SOLID_FILL, LINE_FILL, LTSLASH_FILL, SLASH_FILL, BKSLASH_FILL,
    LTBKSLASH_FILL, HATCH_FILL, XHATCH_FILL, INTERLEAVE_FILL, WIDE_DOT_FILL, CLOSE_DOT_FILL
};

// Window numbers that closegraph takes besides those initwindow returns.
enum { CURRENT_WINDOW = -1, ALL_WINDOWS = -2 };

// Opens a window whose drawing area is width by height pixels, cleared to
// BLACK, and makes it current. Without a display it is kept off screen and
// drawing works as usual. With closeflag set, the window's close button asks
// the program to end: closerequestfd() turns readable, and keyfd() readable with
// no key waiting; the window stays until it is closed. The
// picture is always shown as it is drawn, so dbflag has no effect. Returns
// the window's number once the display has answered: drawing goes on while
// the display shows the window, which then shows all drawn by then.
int initwindow(int width, int height, const char *title = "graphics",
               int left = 0, int top = 0, bool dbflag = false, bool closeflag = true);

// Closes one window, the current one, or all of them, and waits until
// their threads have ended.
void closegraph(int window = ALL_WINDOWS);

// Whether a window (CURRENT_WINDOW: the current one) is shown on a display,
// where a person can see it and type in it: 1, or 0 when it is drawn off
// screen or closed. A window that its display is still showing is waited
// for, at most a couple of seconds: one not shown by then is kept off screen.
int isonscreen(int window = CURRENT_WINDOW);

// Drawing calls hand what they draw to the window's thread, which sends it
// to the display at once, or with the exposure that first shows the window.
// This waits until a window (CURRENT_WINDOW: the current one) is shown and
// all that was drawn in it is on its way to the display, at most a couple of
// seconds each: a display that has not shown it or taken nothing for that
// long is given up, and the window kept off screen. Returns isonscreen's
// answer.
int waituntilshown(int window = CURRENT_WINDOW);

// Writes the picture of a window (CURRENT_WINDOW: the current one), exactly
// its pixels, as a PNG file to the descriptor fd, which is left open. Safe
// on any thread while the window is open: the picture is made in memory
// first, so that a descriptor that waits for its reader keeps neither
// drawing nor the window's display waiting. Returns 0, or the errno value that says why the picture could not be
// written (ENOMEM when memory ran short, EBADF when there is no such window).
int writepicture(int fd, int window = CURRENT_WINDOW);

// The same as a picture of another format: PNG_PICTURE as writepicture
// writes it, or the window's drawing as a vector picture, shape by shape,
// sharp at any size: an SVG file, or a one-page PDF. Vector pictures are
// written by cairo, loaded when the first is asked for; ELIBACC (after a
// notice) when it cannot be, EOVERFLOW when the window was drawn with more
// shapes than are kept for it.
enum picture_formats { PNG_PICTURE, SVG_PICTURE, PDF_PICTURE };
int writepictureas(int fd, int format, int window = CURRENT_WINDOW);

// The same picture as bytes in memory (a few kilobytes), for a program
// that writes them itself: *bytes, allocated with malloc, which the caller
// frees, and *size. Returns 0, or the errno value as writepictureas does.
int getpicture(int format, unsigned char **bytes, unsigned long *size, int window = CURRENT_WINDOW);

// How long a window opened from now on waits for its display at each step
// (connecting, showing the window, taking what is drawn, closing) before it
// gives the display up and is kept off screen: 2000 ms unless set; 0 or
// less sets it back.
void setdisplaywait(int milliseconds);

// Whether a display is named for windows to be shown on: 1, whether or not
// it can be reached, or 0 when every window is drawn off screen.
int displayset(void);

// Says that the program owns a window's picture and keeps it itself: drawn
// off screen, it is then not saved as a file of its own when it closes.
void ownpicture(int window = CURRENT_WINDOW);

void setcolor(int color);
void setlinestyle(int linestyle, unsigned upattern, int thickness);
void setfillstyle(int pattern, int color);
void settextstyle(int font, int direction, int charsize);

void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
// A rectangle (inclusive corners) filled with the fill pattern and colour,
// without an outline.
void bar(int left, int top, int right, int bottom);
// Text with its box's top-left corner at (x, y): a horizontal text's box is
// as wide as the text and a line high; an upright text's is a line wide and
// as high as the text.
void outtextxy(int x, int y, const char *text);

// The length in pixels of text drawn in the current window's font and size:
// its width, or an upright text's height.
int textwidth(const char *text);

// The same for a font and a character size, without a window: so that a
// program can lay out what it will draw before it opens one.
int measuretext(int font, int charsize, const char *text);

// The colour number at (x, y) of the current window; BLACK outside it.
int getpixel(int x, int y);

// Two pages, as BGI has them, 0 and 1: drawing calls (and getpixel) go to
// the active one, the window shows the visual one. A page drawn while not
// shown and then shown changes the window at once, not call by call: only
// what differs from the page shown before is sent to the display.
void setactivepage(int page);
void setvisualpage(int page);

// Keys typed in any of the windows (Ctrl+S, which keeps the picture, and
// modifier keys pressed alone are not keys here): whether one waits, and the
// first one, waiting for it. A key without a character (an arrow, a
// function key) comes as 0 and then a code of its own.
int kbhit(void);
int getch(void);

// A descriptor that is readable while a key waits for getch, so that a
// program can wait for the windows' keys together with other input; -1,
// after a notice, when no descriptor could be had. It is readable too, with
// no key waiting (kbhit gives 0), once the last window on screen was lost
// (its display went away, another program closed it), so that a wait for
// its keys alone does not last for ever, and once a close button asked the
// program to end.
int keyfd(void);

// A descriptor that turns readable, and stays so, once a close button asked
// the program to end (before keyfd() turns readable for it), so that a
// program can stop any wait of its own then; -1 before the first window is
// opened, and, after a notice, when no descriptor could be had.
int closerequestfd(void);

// A function run around each notice the library writes on standard error,
// so that a program can keep its console tidy (say, end a line that is
// still open, and show it again afterwards): it calls writeNotice(notice)
// once, in between. Null, as at the start, for none. A window's thread
// never waits for standard error: what it does not take at once is written
// with the next notice, or once closegraph has closed the windows.
void setnoticehook(void (*aroundNotice)(void (*writeNotice)(void *), void *notice));

#endif
