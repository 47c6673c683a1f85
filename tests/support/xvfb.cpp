#include "xvfb.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The display numbers the suite's servers take: from HISTOGRAM_TEST_DISPLAYS
// (100 unless set) up, so that they keep clear of the displays people and
// other programs use, and of the numbers the X relay takes (200 on).
int firstDisplayNumber()
{
    const char *from = std::getenv("HISTOGRAM_TEST_DISPLAYS");
    const int number = from ? std::atoi(from) : 0;
    return number > 0 ? number : 100;
}

// Taken by a server, or by one still going away: its lock file, its socket
// in the file system, or its socket in the abstract namespace, which a
// client tries first and which outlives the files of a server that ends.
bool displayTaken(int number)
{
    const std::string n = std::to_string(number);
    if (access(("/tmp/.X" + n + "-lock").c_str(), F_OK) == 0 || access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) == 0)
        return true;
    const std::string path = "/tmp/.X11-unix/X" + n;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answered = probe >= 0 && connect(probe, reinterpret_cast<const sockaddr *>(&address),
                                                socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0;
    if (probe >= 0)
        close(probe);
    return answered;
}

}  // namespace

XvfbServer::XvfbServer(const std::vector<std::string> &options)
{
    const int first = firstDisplayNumber();
    for (int number = first; number < first + 100 && name.empty(); ++number)
        if (!displayTaken(number))
            start(number, options);
}

// Starts the server on a display number: name is set once it is ready;
// a number another server took meanwhile leaves it empty.
void XvfbServer::start(int number, const std::vector<std::string> &options)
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
        if (getppid() != test)
            _exit(127);
        close(ready[0]);
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        std::string fd = std::to_string(ready[1]);
        const std::string display = ":" + std::to_string(number);
        // -displayfd says the number once the server is ready.
        std::vector<const char *> argv = {"Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp",
                                          "-noreset"};
        for (const std::string &option : options)
            argv.push_back(option.c_str());
        argv.push_back(nullptr);
        execvp("Xvfb", const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    close(ready[1]);
    std::string said;
    pollfd wait = {ready[0], POLLIN, 0};
    while (server > 0 && poll(&wait, 1, 10000) > 0) {
        char c;
        if (read(ready[0], &c, 1) != 1 || c == '\n')
            break;
        said += c;
    }
    close(ready[0]);
    if (!said.empty()) {
        name = ":" + said;
    } else if (server > 0) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
        server = -1;
    }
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
