/*
 * Starts Xvfb as a child process, learns its display number through a pipe, and stops, resumes or
 * ends it by signal. The pid in server ties the methods together: the signals go out only while it
 * is above 0, and stop() sets it to -1, so the destructor does nothing after an explicit stop().
 */
#include "xvfb.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

XvfbServer::XvfbServer(const std::vector<std::string> &options)
{
    int ready[2];
    if (pipe(ready) != 0)
        return;
    pid_t test = getpid();
    server = fork();
    if (server == 0) {
        // The server ends with the test program however that ends: a crash,
        // an abort, ctest's time-out.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl() took effect would send no signal, so the child checks
        // that it still has the same parent.
        if (getppid() != test)
            _exit(127);
        close(ready[0]);
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        std::string fd = std::to_string(ready[1]);
        // -displayfd picks a free display number and writes it when ready.
        std::vector<const char *> argv = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset"};
        for (const std::string &option : options)
            argv.push_back(option.c_str());
        argv.push_back(nullptr);
        execvp("Xvfb", const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    // With this copy open, read() would not see the end of the pipe when Xvfb fails to start, and
    // the loop would wait out its 10 seconds.
    close(ready[1]);
    std::string number;
    pollfd wait = {ready[0], POLLIN, 0};
    while (server > 0 && poll(&wait, 1, 10000) > 0) {
        char c;
        if (read(ready[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(ready[0]);
    if (!number.empty())
        name = ":" + number;
}

XvfbServer::~XvfbServer()
{
    stop();
}

void XvfbServer::freeze()
{
    if (server > 0)
        kill(server, SIGSTOP);
}

void XvfbServer::thaw()
{
    if (server > 0)
        kill(server, SIGCONT);
}

void XvfbServer::stop()
{
    if (server > 0) {
        kill(server, SIGTERM);
        // A frozen process does not act on SIGTERM until it is continued, and waitpid() would then
        // block for good.
        kill(server, SIGCONT);
        waitpid(server, nullptr, 0);
    }
    server = -1;
}
