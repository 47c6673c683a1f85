#include "display/x11_window.h"

#include "escape.h"
#include "graphics.h"
#include "notice.h"
#include "picture/palette.h"
#include "utf8.h"
#include "display/window_link.h"
#include "display/x11_connection.h"
#include "display/x11_keys.h"
#include "display/x11_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Replies are the caller's to free.
template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
Owned<Reply> owned(Reply *reply)
{
    return Owned<Reply>(reply, &std::free);
}

// The core protocol's errors, by their codes.
const char *errorName(int code)
{
    static const char *const names[] = {
        "", "BadRequest (no such request)", "BadValue (a number out of range)", "BadWindow (no such window)",
        "BadPixmap (no such pixmap)", "BadAtom (no such atom)", "BadCursor (no such cursor)",
        "BadFont (no such font)", "BadMatch (parameters that do not go together)",
        "BadDrawable (no such window or pixmap)", "BadAccess (not allowed)",
        "BadAlloc (the server is short of resources)", "BadColor (no such colour map)", "BadGC (no such GC)",
        "BadIDChoice (an identifier not given to this connection)", "BadName (no such name)",
        "BadLength (a request of the wrong length)", "BadImplementation (the server does not do this)"};
    return code > 0 && code < int(sizeof names / sizeof *names) ? names[code] : "an error of an extension";
}

// An 8-bit channel placed into the bits of a TrueColor mask.
std::uint32_t scaled(unsigned value, std::uint32_t mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    std::uint32_t maximum = mask >> shift;
    return ((value * maximum + 127) / 255) << shift;
}

const xcb_visualtype_t *visualOf(const xcb_screen_t &screen)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem;
         xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen.root_visual)
                return visuals.data;
    return nullptr;
}

enum Atom { utf8String, netWmName, wmProtocols, wmDeleteWindow, atomCount };
const char *const atomNames[atomCount] = {"UTF8_STRING", "_NET_WM_NAME", "WM_PROTOCOLS", "WM_DELETE_WINDOW"};

// One X11 window, served by its own thread, the one user of its connection.
class X11Window {
public:
    explicit X11Window(WindowLink &link) : link(link), surface(*link.surface) {}
    ~X11Window();
    X11Window(const X11Window &) = delete;
    X11Window &operator=(const X11Window &) = delete;

    // Connects, shows the window and serves it until it is to close or its
    // display is lost.
    void run(int left, int top);

private:
    WindowLink &link;
    Surface &surface;
    xcb_connection_t *connection = nullptr;
    std::unique_ptr<X11Connection> shared;  // owns the connection once it is made
    int socket = -1;  // the display's socket, which the link may shut down; libxcb has a copy
    xcb_window_t window = 0;
    xcb_atom_t atoms[atomCount] = {};
    bool exposed = false;
    bool gone = false;  // the connection or the window is lost
    bool windowExists = false;
    KeyboardMap keyboard;  // in keyboardReply, fetched when the first key comes
    Owned<xcb_get_keyboard_mapping_reply_t> keyboardReply{nullptr, &std::free};

    std::string connect(const xcb_screen_t *&screen);
    void create(const xcb_screen_t &screen, int left, int top);
    void choosePixels(const xcb_screen_t &screen, std::uint32_t (&pixels)[colorCount]);
    void setProperties(int left, int top, const xcb_intern_atom_cookie_t (&asked)[atomCount]);
    void serve();
    void handle(const xcb_generic_event_t &event);
    void failed(const xcb_generic_error_t &error);
    void lose(const char *noticeFormat, const char *reason);
    void windowDestroyed();
    void keyPressed(const xcb_key_press_event_t &key);
    void confirmShownToTheEnd();
};

// Disconnected, the display's socket is let go of: only once the link can
// no longer shut it down is its number closed, so that it never shuts down
// another file that came to have that number.
X11Window::~X11Window()
{
    if (shared)
        shared.reset();
    else if (connection)
        xcb_disconnect(connection);
    if (socket >= 0) {
        link.disconnected();
        close(socket);
    }
}

void X11Window::run(int left, int top)
{
    const xcb_screen_t *screen = nullptr;
    std::string whyNot = connect(screen);
    if (!whyNot.empty()) {
        link.settle(whyNot.c_str());
        return;
    }
    // Given up while the display was slow to answer: no window is made.
    if (link.isStopping() || !screen)
        return;
    create(*screen, left, top);
    serve();
    confirmShownToTheEnd();
}

// Connects to the display and finds its screen: "", or why the window
// cannot be shown. From the moment the socket is there the link can shut
// it down, which ends any wait on the display; before, a stop wakes the
// waits for the socket.
std::string X11Window::connect(const xcb_screen_t *&screen)
{
    const char *name = std::getenv("DISPLAY");
    const std::string cannotOpen = "cannot open display \"" + escaped(name ? name : "") + "\"";
    DisplaySocket display = openDisplaySocket(name, link.wakeFd, [this] { return link.isStopping(); });
    if (display.fd >= 0 && !link.connectingOn(display.fd)) {
        close(display.fd);
        display.fd = -1;
    }
    if (display.fd < 0) {
        link.connectionTalk();
        return link.isStopping() ? "" : cannotOpen;
    }
    socket = display.fd;
    const int handed = fcntl(socket, F_DUPFD_CLOEXEC, 3);
    if (handed < 0) {
        link.connectionTalk();
        return cannotOpen;
    }
    xcb_auth_info_t authorisation{int(display.authName.size()), &display.authName[0], int(display.authData.size()),
                                  &display.authData[0]};
    connection = xcb_connect_to_fd(handed, display.authName.empty() ? nullptr : &authorisation);
    std::string said = link.connectionTalk();
    const int screenNumber = display.screen;
    if (xcb_connection_has_error(connection)) {
        std::string whyNot = cannotOpen;
        if (!said.empty())
            whyNot += " (the server said: " + escaped(said.c_str()) + ")";
        return whyNot;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skipped = 0; skipped < screenNumber && screens.rem > 1; ++skipped)
        xcb_screen_next(&screens);
    screen = screens.data;
    return "";
}

// Everything the window needs goes in one stream: only the atoms' answers
// are waited for, once, before the window is mapped.
void X11Window::create(const xcb_screen_t &screen, int left, int top)
{
    xcb_intern_atom_cookie_t asked[atomCount];
    for (int atom = 0; atom < atomCount; ++atom)
        asked[atom] = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(atomNames[atom])),
                                            atomNames[atom]);
    std::uint32_t pixels[colorCount];
    choosePixels(screen, pixels);
    window = xcb_generate_id(connection);
    const std::uint32_t values[] = {pixels[BLACK], pixels[BLACK],
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS |
                                        XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, std::int16_t(left),
                            std::int16_t(top), std::uint16_t(surface.frame.width),
                            std::uint16_t(surface.frame.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                            screen.root_visual, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK,
                            values);
    windowExists = true;
    // The window's copy of the screen is made while the display answers.
    xcb_flush(connection);
    shared = std::make_unique<X11Connection>(connection, link.surface);
    setProperties(left, top, asked);
    // A window given up while the atoms were awaited is not shown.
    if (!link.isStopping())
        xcb_map_window(connection, window);
    xcb_flush(connection);
    shared->showOn(window, pixels);
}

// The server's pixel value for each BGI colour: computed for a TrueColor
// screen, asked for (all at once) on any other.
void X11Window::choosePixels(const xcb_screen_t &screen, std::uint32_t (&pixels)[colorCount])
{
    const xcb_visualtype_t *visual = visualOf(screen);
    if (visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
        for (int color = 0; color < colorCount; ++color) {
            Rgb rgb = paletteColor(color);
            pixels[color] = scaled(rgb.red, visual->red_mask) | scaled(rgb.green, visual->green_mask) |
                            scaled(rgb.blue, visual->blue_mask);
        }
        return;
    }
    xcb_alloc_color_cookie_t asked[colorCount];
    for (int color = 0; color < colorCount; ++color) {
        Rgb rgb = paletteColor(color);
        asked[color] = xcb_alloc_color(connection, screen.default_colormap, std::uint16_t(rgb.red * 257),
                                             std::uint16_t(rgb.green * 257), std::uint16_t(rgb.blue * 257));
    }
    for (int color = 0; color < colorCount; ++color) {
        auto reply = owned(xcb_alloc_color_reply(connection, asked[color], nullptr));
        pixels[color] = reply ? reply->pixel : color == BLACK ? screen.black_pixel : std::uint32_t(screen.white_pixel);
    }
}

void X11Window::setProperties(int left, int top, const xcb_intern_atom_cookie_t (&asked)[atomCount])
{
    // The window manager is told the place and a size that cannot change.
    enum { userPosition = 1, programPosition = 4, programSize = 8, minimumSize = 16, maximumSize = 32 };
    const std::uint32_t width = std::uint32_t(surface.frame.width), height = std::uint32_t(surface.frame.height);
    const std::uint32_t sizeHints[18] = {userPosition | programPosition | programSize | minimumSize | maximumSize,
                                         std::uint32_t(left), std::uint32_t(top), width, height, width, height,
                                         width, height};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                              XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
    // WM_NAME is Latin-1 by its type, _NET_WM_NAME UTF-8.
    const std::string latin1Title = latin1Of(surface.title.c_str());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                              std::uint32_t(latin1Title.size()), latin1Title.data());
    for (int atom = 0; atom < atomCount; ++atom) {
        auto reply = owned(xcb_intern_atom_reply(connection, asked[atom], nullptr));
        atoms[atom] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    const std::string title = validUtf8(surface.title.c_str());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[netWmName], atoms[utf8String], 8,
                              std::uint32_t(title.size()), title.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[wmProtocols], XCB_ATOM_ATOM, 32, 1,
                              &atoms[wmDeleteWindow]);
}

// One loop does all the talk with the display: the events it sends, and
// what drawing calls and exposures leave for it to show.
void X11Window::serve()
{
    pollfd waits[2] = {{shared->descriptor(), POLLIN, 0}, {link.wakeFd, POLLIN, 0}};
    bool displaySpoke = true;  // the socket is read only when it has something
    while (!gone && !link.isStopping()) {
        while (!gone) {
            auto event = owned(displaySpoke ? xcb_poll_for_event(connection)
                                            : xcb_poll_for_queued_event(connection));
            if (!event)
                break;
            handle(*event);
        }
        if (gone)
            break;
        const unsigned long sent = shared->send();
        if (xcb_connection_has_error(connection)) {
            lose("the display of window \"%s\" went away; it is kept off screen", "the display went away");
            break;
        }
        link.sentUpTo(sent);
        // What the send read in meanwhile waits in libxcb's queue, not on
        // the socket.
        if (auto event = owned(xcb_poll_for_queued_event(connection))) {
            handle(*event);
            continue;
        }
        // Drawing left since the send took the surface's changes woke the
        // thread already: the poll returns at once.
        displaySpoke = poll(waits, 2, -1) <= 0 || waits[0].revents != 0;
        if (waits[1].revents & POLLIN)
            link.takeWakeUps();
    }
}

void X11Window::handle(const xcb_generic_event_t &event)
{
    switch (event.response_type & 0x7f) {
    case 0:
        failed(reinterpret_cast<const xcb_generic_error_t &>(event));
        break;
    case XCB_EXPOSE: {
        // The server has painted the area with the window's background.
        const auto &area = reinterpret_cast<const xcb_expose_event_t &>(event);
        shared->exposed(Rect{area.x, area.y, area.x + area.width, area.y + area.height}, area.count == 0);
        if (!exposed && area.count == 0) {
            exposed = true;
            link.settle();
        }
        break;
    }
    case XCB_KEY_PRESS:
        keyPressed(reinterpret_cast<const xcb_key_press_event_t &>(event));
        break;
    case XCB_CLIENT_MESSAGE: {
        const auto &message = reinterpret_cast<const xcb_client_message_event_t &>(event);
        if (message.type == atoms[wmProtocols] && message.data.data32[0] == atoms[wmDeleteWindow])
            link.closeRequested();
        break;
    }
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t &>(event).window == window)
            windowDestroyed();
        break;
    case XCB_MAPPING_NOTIFY:
        if (reinterpret_cast<const xcb_mapping_notify_event_t &>(event).request == XCB_MAPPING_KEYBOARD)
            keyboardReply.reset();  // fetched again at the next key
        break;
    default:
        break;
    }
}

// A failed request (say, a colour that cannot be had) is not worth giving
// the window up for: it is reported and the window goes on. Requests that
// failed because another client destroyed the window, before its
// DestroyNotify arrived or (some servers free the window's GCs with it)
// after, say nothing more.
void X11Window::failed(const xcb_generic_error_t &error)
{
    const int badWindow = 3, badDrawable = 9, badGc = 13;
    bool aboutTheWindow =
        error.resource_id == window && (error.error_code == badWindow || error.error_code == badDrawable);
    bool afterItsEnd = !windowExists && error.error_code == badGc;
    if (aboutTheWindow || afterItsEnd) {
        if (windowExists)
            windowDestroyed();
        return;
    }
    notice("X request %d failed: %s", int(error.major_code), errorName(error.error_code));
}

void X11Window::lose(const char *noticeFormat, const char *reason)
{
    if (!gone && !link.isStopping())
        notice(noticeFormat, escaped(surface.title.c_str()).c_str());
    gone = true;
    link.settle(reason);
}

void X11Window::windowDestroyed()
{
    windowExists = false;
    lose("window \"%s\" was closed by another program; it is kept off screen",
         "the window was closed by another program");
}

// Any key but a modifier pressed alone is passed on, with its character
// when it has one; what it means is not the connection's to say.
void X11Window::keyPressed(const xcb_key_press_event_t &key)
{
    if (!keyboardReply) {
        const xcb_setup_t *setup = xcb_get_setup(connection);
        const int codes = setup->max_keycode - setup->min_keycode + 1;
        keyboardReply = owned(xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, std::uint8_t(codes)),
            nullptr));
        if (!keyboardReply)
            return;
        keyboard = KeyboardMap{setup->min_keycode, keyboardReply->keysyms_per_keycode,
                               xcb_get_keyboard_mapping_keysyms(keyboardReply.get()), keyboardReply->length};
    }
    PressedKey pressed{};
    if (keyOf(keyboard, key.detail, key.state, pressed))
        link.keyPressed(pressed);
}

// The window goes with the connection; the display's answer to one last
// request says that it has taken the whole picture.
void X11Window::confirmShownToTheEnd()
{
    if (gone || !windowExists)
        return;
    xcb_destroy_window(connection, window);
    if (!owned(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)))
        link.settle("the display went away");
}

}  // namespace

std::string missingDisplay()
{
    // Without a display there is nothing to connect to: no thread is
    // started for it.
    const char *name = std::getenv("DISPLAY");
    return name && *name ? "" : "no display is set";
}

void serveX11Window(WindowLink &link, int left, int top)
{
    X11Window window(link);
    window.run(left, top);
}
