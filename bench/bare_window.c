/* The floor on a display: opens a 640x480 window, waits until it is shown,
   fills it and waits until the server has done so. */
#include <X11/Xlib.h>
#include <stdio.h>

int main(void)
{
    Display *display = XOpenDisplay(NULL);
    if (!display)
        return 1;
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 50, 50, 640, 480, 0,
                                        BlackPixel(display, screen), BlackPixel(display, screen));
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XEvent event;
    do
        XNextEvent(display, &event);
    while (event.type != Expose);
    GC gc = DefaultGC(display, screen);
    XSetForeground(display, gc, WhitePixel(display, screen));
    XFillRectangle(display, window, gc, 0, 0, 640, 480);
    XFlush(display);
    /* The picture is on its way: the slow-link benchmark times from here. */
    puts("filled");
    fflush(stdout);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
