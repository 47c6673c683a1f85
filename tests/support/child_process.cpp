/*
 * Runs a program in a forked child, feeds its input, gathers what it prints and reaps it. The
 * constructor connects the child through a pseudo-terminal or three pipes. After that pump alone
 * reads from the child, and waitForOutput, waitForErrors and wait call it in a loop until a
 * deadline, so the gathered texts grow only during such a wait. A status of -1 means the child has
 * not been reaped, and the destructor goes by that to decide whether to kill.
 */
#include "child_process.h"

#include <algorithm>
#include <fstream>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <pty.h>
#include <utmp.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long nowMs()
{
    using namespace std::chrono;
    // The steady clock keeps a change of the machine's time from moving a deadline.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void closeIfOpen(int &fd)
{
    if (fd >= 0)
        close(fd);
    // Marks the descriptor as gone, so that closing again, as the destructor does after
    // closeInput, cannot hit a reused number.
    fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string> &argv, const std::string &directory,
                           const Environment &environment, const Launch &launch)
{
    pid_t test = getpid();
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    int slave = -1;
    if (launch.onTerminal) {
        if (openpty(&terminal, &slave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        // Taken before the fork, while the child cannot yet have changed the modes.
        tcgetattr(terminal, &startModes);
        child = fork();
    } else {
        // Were the child to keep a copy of in[1], closeInput would never give it an end of file.
        // The copies dup2 makes on 0, 1 and 2 do not carry the close-on-exec flag.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        child = fork();
    }
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // The child ends with the test program however that ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test program ended before prctl took effect, no death signal would come; a
        // changed parent shows that case.
        if (getppid() != test)
            _exit(126);
        // Ignored signals stay ignored across exec, and the constructor itself leaves SIGPIPE
        // ignored in the test program, so a later child would inherit that.
        for (int number = 1; number < NSIG; ++number)
            std::signal(number, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (launch.ignoredSignal)
            std::signal(launch.ignoredSignal, SIG_IGN);
        if (launch.onTerminal && launch.terminalNotControlling) {
            close(terminal);
            setsid();  // a new session; the terminal, opened before, does not become its own
            for (int stream = 0; stream < 3; ++stream)
                dup2(slave, stream);
            close(slave);
        } else if (launch.onTerminal) {
            close(terminal);
            if (login_tty(slave) != 0)  // a new session, with the terminal as its own
                _exit(126);
        } else {
            // A session of its own, without a terminal: as under cron or CI,
            // whatever terminal the tests were started at.
            setsid();
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
        }
        // The flag belongs to the open file, not the descriptor: on a terminal it reaches all
        // three streams, on pipes only the reading end, so write still blocks.
        if (launch.nonBlockingInput)
            fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
        // Nothing runs unless the change of user took, wholly.
        if (launch.user && (setgroups(0, nullptr) != 0 || setgid(launch.user) != 0 || setuid(launch.user) != 0 ||
                            getuid() != launch.user || geteuid() != launch.user || getegid() != launch.user))
            _exit(126);
        // Entered after the change of user, so that user needs access to the directory.
        if (!directory.empty() && chdir(directory.c_str()) != 0)
            _exit(126);
        // Changes the child's copy only. Setting comes after unsetting, so a name in both lists
        // ends up set.
        for (const std::string &name : environment.unset)
            unsetenv(name.c_str());
        for (const std::string &entry : environment.set) {
            // Splits at the first equals sign: "A=b=c" sets A to "b=c".
            std::string::size_type equals = entry.find('=');
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        std::vector<char *> args;
        for (const std::string &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        // The child has its three streams alone, whatever descriptors the
        // suite was started with (a wrapper's log, say).
        if (close_range(3, ~0U, 0) != 0)
            for (int fd = 3; fd < 1024; ++fd)
                close(fd);
        // execv does not search PATH, so argv[0] must be a path; a relative one is taken from the
        // new directory.
        execv(args[0], args.data());
        // Reached only when execv failed. _exit leaves the exit handlers and unflushed buffers
        // copied from the test program alone.
        _exit(127);
    }
    if (launch.onTerminal) {
        // With this copy open, the master side would not report that the child has closed the
        // terminal.
        close(slave);
        // Separate duplicates, so closeInput leaves terminal open for terminalModes and the child
        // sees no hangup. errors stays -1, as standard error arrives in the same stream.
        input = dup(terminal);
        output = dup(terminal);
    } else {
        // If the writing ends stayed open here, the reads would never reach an end of file.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        input = in[1];
        output = out[0];
        errors = err[0];
    }
    // Writing to a child that has gone then fails, which ends the loop in write, instead of
    // killing the test program.
    std::signal(SIGPIPE, SIG_IGN);
}

termios ChildProcess::terminalModes() const
{
    termios modes{};
    tcgetattr(terminal, &modes);
    return modes;
}

ChildProcess::~ChildProcess()
{
    // A reaped child is left alone, since its process number may already belong to another.
    if (status < 0 && child > 0) {
        // Off a terminal the child leads a process group of its own, with
        // whatever it started (a shell's commands): all of it ends here.
        if (terminal < 0)
            kill(-child, SIGKILL);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    closeIfOpen(input);
    closeIfOpen(output);
    closeIfOpen(errors);
    closeIfOpen(terminal);
}

void ChildProcess::write(const std::string &text)
{
    std::string::size_type done = 0;
    while (input >= 0 && done < text.size()) {
        // One call may take only part of the text: if 4 of 10 bytes go, the next round offers the
        // other 6.
        ssize_t written = ::write(input, text.data() + done, text.size() - done);
        if (written <= 0)
            break;
        done += std::string::size_type(written);
    }
}

void ChildProcess::closeInput()
{
    closeIfOpen(input);
}

// One round of at most one read per stream. True means that a stream is still open, not that
// anything arrived: a timeout gives true as well.
bool ChildProcess::pump(int timeoutMs)
{
    // poll passes over negative descriptors, so a closed stream can keep its slot.
    pollfd fds[2] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
    if (output < 0 && errors < 0)
        return false;
    int ready = poll(fds, 2, timeoutMs);
    if (ready < 0 && errno != EINTR)
        return false;
    std::string *texts[2] = {&stdoutText, &stderrText};
    int *fdsOwned[2] = {&output, &errors};
    for (int i = 0; i < 2; ++i) {
        // A hangup may come without POLLIN; the read must still happen, to find the end and close
        // the stream.
        if (*fdsOwned[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        ssize_t got = read(*fdsOwned[i], buffer, sizeof buffer);
        if (got > 0)
            texts[i]->append(buffer, std::size_t(got));
        else
            closeIfOpen(*fdsOwned[i]);
    }
    return output >= 0 || errors >= 0;
}

bool ChildProcess::waitForOutput(const std::string &text, int timeoutMs, std::string::size_type from)
{
    return waitFor(stdoutText, text, timeoutMs, from);
}

bool ChildProcess::waitForErrors(const std::string &text, int timeoutMs)
{
    return waitFor(stderrText, text, timeoutMs);
}

bool ChildProcess::waitFor(const std::string &stream, const std::string &text, int timeoutMs,
                           std::string::size_type from)
{
    // A fixed deadline, so output arriving in small pieces does not prolong the wait.
    long long deadline = nowMs() + timeoutMs;
    while (stream.find(text, from) == std::string::npos) {
        long long left = deadline - nowMs();
        if (left <= 0 || !pump(int(left)))
            return stream.find(text, from) != std::string::npos;
    }
    return true;
}

int ChildProcess::wait(int timeoutMs)
{
    // The child can be reaped only once; later calls get the remembered result.
    if (status >= 0)
        return status;
    long long deadline = nowMs() + timeoutMs;
    for (;;) {
        int raw = 0;
        pid_t ended = waitpid(child, &raw, WNOHANG);
        if (ended == child) {
            // What the child printed just before ending can still lie unread, so it is gathered
            // before returning.
            while (pump(50)) {
            }
            // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return status;
        }
        long long left = deadline - nowMs();
        if (left <= 0)
            return -1;
        // Short rounds return to waitpid soon, and reading meanwhile keeps the child from blocking
        // on a full pipe. Once both streams are closed pump returns at once, and the sleep
        // prevents a busy loop.
        if (!pump(int(std::min(left, 20LL))))
            usleep(5000);
    }
}

RunResult runToEnd(const std::vector<std::string> &argv, const std::string &directory, const std::string &input,
                   const Environment &environment, int timeoutMs)
{
    ChildProcess process(argv, directory, environment);
    process.write(input);
    process.closeInput();
    // After a timeout this is -1, and the destructor kills the child once the result has been
    // copied.
    int status = process.wait(timeoutMs);
    return RunResult{process.out(), process.err(), status};
}

std::vector<std::string> pathsOpenedBy(const std::vector<std::string> &argv, const std::string &directory,
                                       const std::string &input, const Environment &environment,
                                       const std::string &tracePath, int &status)
{
    std::vector<std::string> traced = {"/usr/bin/strace", "-f", "-qq", "-e", "trace=open,openat,openat2",
                                       "-o", tracePath};
    traced.insert(traced.end(), argv.begin(), argv.end());
    // LeakSanitizer cannot work under a tracer; the rest of a sanitizer can.
    const char *sanitizer = std::getenv("ASAN_OPTIONS");
    Environment tracedEnvironment = environment;
    // Added last, so it overrides an ASAN_OPTIONS in environment.set; the base is the test
    // program's own value.
    tracedEnvironment.set.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0");
    status = runToEnd(traced, directory, input, tracedEnvironment).status;
    std::ifstream lines(tracePath);
    std::vector<std::string> opened;
    for (std::string line; std::getline(lines, line);) {
        std::string::size_type quote = line.find('"');
        // From openat(AT_FDCWD, "a.txt", O_RDONLY) = 3 this takes a.txt. The result is not looked
        // at, so failed opens are listed too.
        if (quote != std::string::npos)
            opened.push_back(line.substr(quote + 1, line.find('"', quote + 1) - quote - 1));
    }
    return opened;
}
