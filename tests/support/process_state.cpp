#include "process_state.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string taskPath(pid_t pid, pid_t tid)
{
    return "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
}

// A /proc file read whole with one call; "" when it cannot be. A process in
// the middle of exec, or gone, fails the read (ESRCH), which an ifstream
// would throw.
std::string readAll(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    char buffer[4096];
    ssize_t length = read(fd, buffer, sizeof buffer);
    close(fd);
    return length > 0 ? std::string(buffer, std::size_t(length)) : "";
}

// The thread's state letter: R running, S sleeping, ...; 0 when it is gone.
char stateOf(pid_t pid, pid_t tid)
{
    std::string stat = readAll(taskPath(pid, tid) + "/stat");
    std::string::size_type end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

}  // namespace

char processState(pid_t pid, int *endingSignal)
{
    std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    std::string::size_type end = stat.rfind(')');
    if (end == std::string::npos || end + 2 >= stat.size())
        return 0;
    if (endingSignal) {
        std::istringstream fields(stat.substr(end + 2));
        std::string field;
        for (int index = 3; fields >> field; ++index)
            if (index == 52)  // exit_code, as waitpid would give it
                *endingSignal = std::stoi(field) & 0x7f;
    }
    return stat[end + 2];
}

bool sleepsInCall(pid_t pid, pid_t tid, std::initializer_list<long> calls, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        std::string call = readAll(taskPath(pid, tid) + "/syscall");
        if (stateOf(pid, tid) == 'S' && !call.empty() && call != "running\n") {
            long number = std::stol(call);
            for (long wanted : calls)
                if (number == wanted)
                    return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

bool allThreadsStayAsleep(pid_t pid)
{
    // The processor time the program's threads take while they wait: a
    // thread that sleeps takes none however busy the machine is, one that
    // spins takes its share of a processor.
    auto timeTaken = [pid] {
        long long ticks = 0;
        DIR *tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
        if (!tasks)
            return -1LL;
        while (dirent *entry = readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            pid_t tid = pid_t(std::stol(entry->d_name));
            // The program's own threads: its main one and its windows'. A
            // sanitizer's threads of its own come and go as they please.
            if (tid != pid && readAll(taskPath(pid, tid) + "/comm") != "bgi window\n")
                continue;
            std::string stat = readAll(taskPath(pid, tid) + "/stat");
            std::string::size_type end = stat.rfind(')');
            if (end == std::string::npos)
                continue;
            std::istringstream fields(stat.substr(end + 2));
            std::string field;
            long long user = 0, system = 0;
            for (int number = 3; number <= 15 && fields >> field; ++number) {
                if (number == 14)
                    user = std::stoll(field);
                if (number == 15)
                    system = std::stoll(field);
            }
            ticks += user + system;
        }
        closedir(tasks);
        return ticks;
    };
    long long before = timeTaken();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    long long after = timeTaken();
    // A tick or two for a wake-up that happened to fall on one.
    return before >= 0 && after >= 0 && after - before <= 2;
}
