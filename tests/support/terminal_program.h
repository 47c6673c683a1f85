// The program run on a pseudo-terminal, as a person runs it.
#ifndef TESTS_TERMINAL_PROGRAM_H
#define TESTS_TERMINAL_PROGRAM_H

#include "child_process.h"
#include "program_text.h"

#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

// A person's terminal: a UTF-8 locale, in which the program's line editor
// serves, plus what is given; without a display unless one is given.
inline Environment personal(const std::string &display = "", std::vector<std::string> set = {})
{
    Environment environment{std::move(set), {"LC_ALL", "LC_CTYPE"}};
    environment.set.push_back("LANG=C.UTF-8");
    if (display.empty())
        environment.unset.push_back("DISPLAY");
    else
        environment.set.push_back("DISPLAY=" + display);
    return environment;
}

// The program with a pseudo-terminal as its controlling terminal.
class TerminalProgram : public ChildProcess {
public:
    // ignoring names a signal the program starts with ignored, as nohup does.
    TerminalProgram(const std::string &directory, const std::string &display, int ignoring = 0,
                    const std::vector<std::string> &arguments = {}, const std::vector<std::string> &set = {},
                    bool controlling = true)
        : ChildProcess(withProgram(arguments), directory, personal(display, set),
                       Launch{true, ignoring, 0, false, !controlling})
    {
    }

private:
    static std::vector<std::string> withProgram(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> argv = {HISTOGRAM_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
};

// Waits until the prompt shows and its line editor takes keys one by one:
// what is typed before that may be dropped as the editor sets up.
inline bool promptReady(ChildProcess &program)
{
    if (!program.waitForOutput(namePrompt, 10000))
        return false;
    for (int waited = 0; waited < 10000; waited += 5) {
        if (!(program.terminalModes().c_lflag & ICANON))
            return true;
        usleep(5000);
    }
    return false;
}

inline bool sameModes(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

#endif
