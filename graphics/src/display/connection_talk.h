// What the X library writes straight to standard error while it connects (a server
// that refuses says why, "Invalid MIT-MAGIC-COOKIE-1 key"), taken so that it
// is given in the window's own notice. Notices go on to the real standard
// error meanwhile. The thread that takes descriptor 2 gives it back, by the
// bound for connecting at the latest.
#ifndef GRAPHICS_CONNECTION_TALK_H
#define GRAPHICS_CONNECTION_TALK_H

#include <string>

class ConnectionTalkTaken {
public:
    ConnectionTalkTaken();  // takes standard error from here on
    ~ConnectionTalkTaken() { release(); }

    // Gives standard error back; what was written, one line, its line ends
    // made blanks. Later calls give "".
    std::string release();

    ConnectionTalkTaken(const ConnectionTalkTaken &) = delete;
    ConnectionTalkTaken &operator=(const ConnectionTalkTaken &) = delete;

private:
    int taken = -1;
    int saved = -1;
};

#endif
