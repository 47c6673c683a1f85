#include "process_state.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string taskPath(pid_t pid, pid_t tid)
{
    return "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
}

std::string readAll(const std::string &path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The thread's state letter: R running, S sleeping, ...; 0 when it is gone.
char stateOf(pid_t pid, pid_t tid)
{
    std::string stat = readAll(taskPath(pid, tid) + "/stat");
    std::string::size_type end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

}  // namespace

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
    for (int look = 0; look < 20; ++look) {
        DIR *tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
        if (!tasks)
            return false;
        bool asleep = true;
        while (dirent *entry = readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            pid_t tid = pid_t(std::stol(entry->d_name));
            // The program's own threads: its main one and its windows'. A
            // sanitizer's threads of its own come and go as they please.
            if (tid != pid && readAll(taskPath(pid, tid) + "/comm") != "bgi window\n")
                continue;
            char state = stateOf(pid, tid);
            asleep = asleep && (state == 'S' || state == 0);
        }
        closedir(tasks);
        if (!asleep)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
