// Runs a program as a child process with piped standard streams, for tests
// that talk to the built program the way a user or a shell would.
#ifndef TESTS_CHILD_PROCESS_H
#define TESTS_CHILD_PROCESS_H

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

struct Environment {
    std::vector<std::string> set;    // "NAME=value"
    std::vector<std::string> unset;  // "NAME"
};

// How the child starts. It always starts with every signal at its default
// disposition and none blocked, as a shell would start it.
struct Launch {
    bool onTerminal = false;  // a new pseudo-terminal as controlling terminal and all three streams;
                              // otherwise pipes, in a session without a terminal
    int ignoredSignal = 0;    // a signal to start with ignored, as nohup does
    uid_t user = 0;           // when set, the user (and group) to run as instead of this one
    bool nonBlockingInput = false;  // standard input starts non-blocking, as another program may leave it
    bool terminalNotControlling = false;  // with onTerminal: a session without a controlling terminal, the
                                          // pseudo-terminal only its streams (a supervisor's, setsid's)
};

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string> &argv, const std::string &directory, const Environment &environment,
                 const Launch &launch = {});
    ~ChildProcess();  // kills the child if it still runs

    // Standard input, or the keys typed at the terminal.
    void write(const std::string &text);
    void closeInput();

    // The terminal's modes, when the child runs on one: now, and as they were
    // before the child started.
    termios terminalModes() const;
    const termios &modesAtStart() const { return startModes; }

    // Reads output until standard output (on a terminal: all the terminal
    // shows) contains text at or after from; false on timeout or when the
    // child has closed its output without printing it.
    bool waitForOutput(const std::string &text, int timeoutMs, std::string::size_type from = 0);

    // The same for standard error.
    bool waitForErrors(const std::string &text, int timeoutMs);

    // Waits for the child to end and returns its exit status, or 128 + the
    // signal that ended it; -1 when it is still running after the timeout.
    int wait(int timeoutMs);

    pid_t pid() const { return child; }
    const std::string &out() const { return stdoutText; }
    const std::string &err() const { return stderrText; }

private:
    pid_t child = -1;
    int terminal = -1;  // the pseudo-terminal's master side, when there is one
    termios startModes{};
    int input = -1, output = -1, errors = -1;
    std::string stdoutText, stderrText;
    int status = -1;

    // Moves whatever the child has printed into the texts; false once both
    // of its output streams are closed.
    bool pump(int timeoutMs);

    bool waitFor(const std::string &stream, const std::string &text, int timeoutMs, std::string::size_type from = 0);
};

struct RunResult {
    std::string out, err;
    int status;
};

// Runs the program to its end with the given standard input.
RunResult runToEnd(const std::vector<std::string> &argv, const std::string &directory, const std::string &input,
                   const Environment &environment, int timeoutMs = 20000);

// Runs the program to its end under strace, which follows it alone (so
// nothing else that runs on the machine is seen): the paths it opened, in
// order. tracePath is where the trace is written.
std::vector<std::string> pathsOpenedBy(const std::vector<std::string> &argv, const std::string &directory,
                                       const std::string &input, const Environment &environment,
                                       const std::string &tracePath, int &status);

#endif
