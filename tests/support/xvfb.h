// A private X server for tests that need a real display.
#ifndef TESTS_XVFB_H
#define TESTS_XVFB_H

#include <string>
#include <sys/types.h>

class XvfbServer {
public:
    // Starts Xvfb on a free display number; display() is empty when it failed.
    XvfbServer();
    ~XvfbServer();  // ends the server

    // Ends the server now, as when a desktop session goes away.
    void stop();

    const std::string &display() const { return name; }

private:
    pid_t server = -1;
    std::string name;
};

#endif
