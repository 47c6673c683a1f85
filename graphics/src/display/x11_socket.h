// The socket to an X11 display and the authorisation it asks for, found
// as libxcb finds them from the display's name, but made without waiting
// anywhere except on descriptors, so that a window's thread that is told
// to stop while it connects returns at once.
#ifndef GRAPHICS_X11_SOCKET_H
#define GRAPHICS_X11_SOCKET_H

#include <functional>
#include <string>

struct DisplaySocket {
    int fd = -1;             // connected, or -1
    int screen = 0;          // the screen the name asks for
    std::string authName;    // the authorisation's protocol ("" for none) and its data
    std::string authData;
    std::string whyNot;      // when fd is -1: why, unless stopped
};

// Opens the socket of the display named (host:display.screen, as X(7)
// says): a local one on this machine, or TCP to another. Every wait is a
// poll together with wakeFd; when it turns readable and stopped() says
// so, gives up with no socket and no reason.
DisplaySocket openDisplaySocket(const char *name, int wakeFd, const std::function<bool()> &stopped);

#endif
