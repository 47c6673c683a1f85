// A private X server for tests that need a real display.
#ifndef TESTS_XVFB_H
#define TESTS_XVFB_H

#include <string>
#include <sys/types.h>
#include <vector>

class XvfbServer {
public:
    // Starts Xvfb on a free display number (from 100 up, or from
    // HISTOGRAM_TEST_DISPLAYS), with a 1024x768 24-bit screen
    // unless options say otherwise; display() is empty when it failed.
    explicit XvfbServer(const std::vector<std::string> &options = {"-screen", "0", "1024x768x24"});
    ~XvfbServer();  // ends the server

    // Ends the server now, as when a desktop session goes away.
    void stop();

    // Stops the server's process (it answers nothing) and lets it go on.
    void freeze();
    void thaw();

    const std::string &display() const { return name; }

private:
    pid_t server = -1;
    std::string name;

    void start(int number, const std::vector<std::string> &options);
};

#endif
