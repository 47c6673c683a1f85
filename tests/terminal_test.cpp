// The program on a real pseudo-terminal: the prompt shows before any input,
// the pause takes one key without Enter or echo, and the terminal's modes
// are as they were however the program ends while it waits.
#include "child_process.h"
#include "display_test.h"
#include "process_state.h"
#include "program_text.h"
#include "scratch_folder.h"
#include "terminal_program.h"
#include "xvfb.h"

// Before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include "x_client.h"

#include <X11/keysym.h>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Adds to the base fixture one helper for the ways a run can end at its pause. An empty display
// name runs the program with DISPLAY unset, so a test that needs the window has to pass
// displayName().
class TerminalTest : public ProgramOnDisplayTest {
protected:
    // One case of a table: the label shown with a failure, the action that has to make the program
    // end, and the status wait() must then give. An ending by signal is expected as 128 plus its
    // number, so SIGTERM (15) gives 143.
    struct WayOut {
        const char *what;
        std::function<void(TerminalProgram &)> end;
        int status;
    };

    // Runs the program up to its pause, ends it the given way, and checks the
    // status and the terminal's modes afterwards.
    void endDuringThePause(const WayOut &way, const std::string &display)
    {
        // Names the case in the failures reported below, as one helper serves many of them. A
        // failed ASSERT returns from this helper alone, so a caller that loops has to look at
        // HasFailure() itself.
        SCOPED_TRACE(way.what);
        TerminalProgram program(directory, display);
        ASSERT_TRUE(promptReady(program)) << "prompt not shown before input";
        // The modes to compare with must come from the start: by now promptReady() has seen the
        // line editor switch ICANON off, and a reading taken here would be of the changed
        // terminal.
        const termios &before = program.modesAtStart();
        program.write("example.txt\n");
        ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.out();
        way.end(program);
        EXPECT_EQ(program.wait(5000), way.status);
        // Compared after wait(), so that the program has had its time to put the modes back.
        EXPECT_TRUE(sameModes(program.terminalModes(), before)) << "the terminal was left changed";
    }
};


TEST_F(TerminalTest, OneKeyEndsThePauseWithoutEnterOrEcho)
{
    TerminalProgram program(directory, "");
    ASSERT_TRUE(promptReady(program));
    program.write("example.txt\n");
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000));
    // No newline follows, so a pause that read whole lines would not get the key and wait() would
    // time out.
    program.write("q");
    EXPECT_EQ(program.wait(5000), 0);
    // The terminal shows a line end as "\r\n". An echoed q would stand between it and the prompt,
    // and the text would not be found.
    EXPECT_NE(program.out().find(pausePrompt + "\r\n"), std::string::npos)
        << "the key was echoed or the line not ended: " << program.out();
}

TEST_F(TerminalTest, TheTerminalIsRestoredOnEveryWayOut)
{
    const WayOut ways[] = {
        {"a key", [](TerminalProgram &program) { program.write("k"); }, 0},
        {"an arrow key's several bytes", [](TerminalProgram &program) { program.write("\x1b[A"); }, 0},
        {"Ctrl+C", [](TerminalProgram &program) { program.write("\x03"); }, 128 + SIGINT},
        {"SIGTERM", [](TerminalProgram &program) { kill(program.pid(), SIGTERM); }, 128 + SIGTERM},
        {"SIGHUP", [](TerminalProgram &program) { kill(program.pid(), SIGHUP); }, 128 + SIGHUP},
        {"Ctrl+\\", [](TerminalProgram &program) { program.write("\x1c"); }, 128 + SIGQUIT},
        {"SIGPIPE", [](TerminalProgram &program) { kill(program.pid(), SIGPIPE); }, 128 + SIGPIPE},
        {"SIGUSR1", [](TerminalProgram &program) { kill(program.pid(), SIGUSR1); }, 128 + SIGUSR1},
        {"SIGALRM", [](TerminalProgram &program) { kill(program.pid(), SIGALRM); }, 128 + SIGALRM},
        {"SIGXCPU", [](TerminalProgram &program) { kill(program.pid(), SIGXCPU); }, 128 + SIGXCPU},
        {"a real-time signal", [](TerminalProgram &program) { kill(program.pid(), SIGRTMIN + 3); }, 128 + SIGRTMIN + 3},
        {"SIGPWR", [](TerminalProgram &program) { kill(program.pid(), SIGPWR); }, 128 + SIGPWR},
        {"SIGSTKFLT", [](TerminalProgram &program) { kill(program.pid(), SIGSTKFLT); }, 128 + SIGSTKFLT},
        {"SIGSYS", [](TerminalProgram &program) { kill(program.pid(), SIGSYS); }, 128 + SIGSYS},
        {"SIGABRT, as an uncaught exception ends it", [](TerminalProgram &program) { kill(program.pid(), SIGABRT); },
         128 + SIGABRT},
        {"SIGSEGV", [](TerminalProgram &program) { kill(program.pid(), SIGSEGV); }, 128 + SIGSEGV},
        {"SIGBUS", [](TerminalProgram &program) { kill(program.pid(), SIGBUS); }, 128 + SIGBUS},
        {"SIGFPE", [](TerminalProgram &program) { kill(program.pid(), SIGFPE); }, 128 + SIGFPE},
        {"SIGILL", [](TerminalProgram &program) { kill(program.pid(), SIGILL); }, 128 + SIGILL},
        {"SIGTRAP", [](TerminalProgram &program) { kill(program.pid(), SIGTRAP); }, 128 + SIGTRAP},
        {"Ctrl+S, no longer flow control", [](TerminalProgram &program) { program.write("\x13"); }, 0},
    };
    // A fresh program and terminal for each case, so that modes left changed by one cannot spoil
    // the next.
    for (const WayOut &way : ways) {
        endDuringThePause(way, "");
        if (HasFailure())
            return;  // the rest would each wait out their time-outs
    }
}

TEST_F(TerminalTest, ATerminalThatIsNotTheControllingOneIsPutBackToo)
{
    // Standard input a terminal of another session's, as a supervisor's or
    // an editor's pseudo-terminal is, or one under setsid.
    const struct {
        // Where the signal is sent: true for the pause after the report, false for the name
        // prompt. Both places change the terminal's modes, so both have something to put back.
        int signal;
        bool atThePause;
    } endings[] = {
        {SIGTERM, true},  {SIGPWR, true},   {SIGABRT, true},  {SIGSEGV, true},  {SIGINT, true},
        {SIGALRM, false}, {SIGUSR1, false}, {SIGUSR2, false}, {SIGPIPE, false}, {SIGXCPU, false},
        {SIGVTALRM, false},
    };
    for (const auto &ending : endings) {
        SCOPED_TRACE(std::string(strsignal(ending.signal)) + (ending.atThePause ? " at the pause" : " at the prompt"));
        // The last argument launches the program on a terminal that is not its controlling one.
        // kill() reaches it all the same, as it needs no terminal.
        TerminalProgram program(directory, "", 0, {}, {}, false);
        ASSERT_TRUE(promptReady(program)) << program.out();
        if (ending.atThePause) {
            program.write("example.txt\n");
            ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.out();
            // The prompt's text can arrive before the modes change, so this polls every 5 ms, for
            // about 10 s at most, until ICANON is off.
            for (int waited = 0; waited < 10000 && (program.terminalModes().c_lflag & ICANON); waited += 5)
                usleep(5000);
        }
        // Without this check the comparison at the end would also hold for a program that had not
        // touched the modes, and would prove nothing.
        ASSERT_FALSE(program.terminalModes().c_lflag & ICANON) << "the modes were never changed";
        kill(program.pid(), ending.signal);
        EXPECT_EQ(program.wait(5000), 128 + ending.signal);
        EXPECT_TRUE(sameModes(program.terminalModes(), program.modesAtStart())) << "the terminal was left changed";
        if (HasFailure())
            return;
    }
}

TEST_F(TerminalTest, ASignalIgnoredFromTheStartStaysIgnoredDuringThePause)
{
    // The third argument has the program start with SIGHUP ignored, as nohup does; a program that
    // installed its own handler regardless would end at the kill() below.
    TerminalProgram program(directory, "", SIGHUP);
    ASSERT_TRUE(promptReady(program));
    const termios &before = program.modesAtStart();
    program.write("example.txt\n");
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000));
    kill(program.pid(), SIGHUP);
    // Here -1 is the wanted answer: the program is still running after 300 ms.
    EXPECT_EQ(program.wait(300), -1) << "a hang-up ended a program started under nohup";
    program.write("k");
    // The key gives the normal status 0 rather than 129 (128 + SIGHUP), so the hang-up left no
    // mark on how the run ends.
    EXPECT_EQ(program.wait(5000), 0);
    EXPECT_TRUE(sameModes(program.terminalModes(), before));
}

TEST_F(TerminalTest, TheCloseButtonRestoresTheTerminalToo)
{
    // The helper calls this once the pause prompt has shown, and the window is looked up at that
    // moment. A failed ASSERT inside leaves just the lambda; the helper then goes on to its own
    // wait(), which reports a run that did not end.
    WayOut closeButton = {"the close button",
                          [this](TerminalProgram &) {
                              Window window = findWindow(display, "Histogram", 5000);
                              ASSERT_NE(window, 0u);
                              pressCloseButton(display, window);
                          },
                          0};
    // The program needs a display here, or there would be no window whose close button could be
    // used.
    endDuringThePause(closeButton, displayName());
}

TEST_F(TerminalTest, EndOfInputAtThePromptStillLeavesThePauseWaiting)
{
    TerminalProgram program(directory, "");
    ASSERT_TRUE(promptReady(program));
    const termios &before = program.modesAtStart();
    program.write("\x04");  // Ctrl+D: the end of input, an empty name
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.out();
    // No Enter was typed to end the prompt's line, so the newline in front of the message has to
    // come from the program.
    EXPECT_NE(program.out().find("\nhistogram: \"\": No such file or directory"), std::string::npos)
        << "the prompt's line was not ended: " << program.out();
    // The searched text runs from the line end before the refusal to the pause prompt right after
    // it, so nothing may come between the two.
    EXPECT_NE(program.out().find("\nFile \"\" cannot be found or opened!\r\n" + pausePrompt),
              std::string::npos)
        << "the refusal does not have a line of its own: " << program.out();
    // The end of input that answered the name prompt must not count as the pause's key as well.
    EXPECT_EQ(program.wait(300), -1) << "the pause did not wait for a key";
    program.write("k");
    // A file that cannot be opened gives status 1, even though the pause ended with an ordinary
    // key.
    EXPECT_EQ(program.wait(5000), 1);
    EXPECT_TRUE(sameModes(program.terminalModes(), before));
}

TEST_F(TerminalTest, ANonBlockingTerminalIsWaitedFor)
{
    // Built on ChildProcess directly, because TerminalProgram fixes the fourth Launch field, the
    // one set here, at false.
    ChildProcess program({HISTOGRAM_PROGRAM}, directory, personal(), Launch{true, 0, 0, true});
    ASSERT_TRUE(promptReady(program));
    // A read from a non-blocking terminal with nothing typed fails at once with EAGAIN. The
    // program has to wait for input instead, here and again at the pause.
    EXPECT_EQ(program.wait(300), -1) << "no input was taken as the end of input";
    program.write("example.txt\n");
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.out();
    EXPECT_EQ(program.wait(300), -1) << "the pause did not wait";
    program.write("k");
    EXPECT_EQ(program.wait(5000), 0);
}

// An interactive bash with job control on a pseudo-terminal, without line
// editing, so the terminal's modes are the ones the shell hands its jobs.
class Shell : public ChildProcess {
public:
    // The start files are skipped and PS1 is set, so that the prompt is exactly "$ ", the text the
    // tests wait for.
    explicit Shell(const std::string &directory)
        : ChildProcess({"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"}, directory,
                       personal("", {"PS1=$ "}), Launch{true})
    {
    }

    // Types a command line and waits until the shell prompts again.
    bool run(const std::string &line, int timeoutMs = 10000)
    {
        // Searching from here on keeps an earlier prompt from being taken for the one that follows
        // this command.
        std::size_t before = out().size();
        write(line + "\n");
        // The newline in front matters: a "$ " inside the echoed command or its output does not
        // pass for a prompt. A silent command matches too, since the echo of Enter ends the line
        // before the new prompt.
        return waitForOutput("\n$ ", timeoutMs, before);
    }
};

TEST_F(TerminalTest, CtrlZGivesTheShellItsTerminalAndFgTakesItBack)
{
    Shell shell(directory);
    ASSERT_TRUE(shell.waitForOutput("$ ", 10000)) << shell.out();
    // Taken while the shell waits at its prompt: these are the modes it must find again after
    // Ctrl+Z and after the run.
    termios before = shell.terminalModes();
    shell.write(std::string(HISTOGRAM_PROGRAM) + "\n");
    ASSERT_TRUE(promptReady(shell)) << shell.out();
    shell.write("example.txt\n");
    ASSERT_TRUE(shell.waitForOutput(pausePrompt, 10000)) << shell.out();

    // The offsets taken in this test keep each wait to newer output; text from an earlier step
    // would otherwise satisfy it at once.
    std::size_t stopped = shell.out().size();
    shell.write("\x1a");  // Ctrl+Z
    ASSERT_TRUE(shell.waitForOutput("Stopped", 10000, stopped)) << shell.out();
    ASSERT_TRUE(shell.waitForOutput("\n$ ", 10000, stopped)) << shell.out();
    // Read after the shell has prompted, when the stopped program should have put the modes back
    // already.
    EXPECT_TRUE(sameModes(shell.terminalModes(), before)) << "the shell got a raw terminal";

    std::size_t resumed = shell.out().size();
    shell.write("fg\n");
    // The first pause prompt is still in the output, so the search starts at resumed to find one
    // printed after fg.
    ASSERT_TRUE(shell.waitForOutput(pausePrompt, 10000, resumed)) << "the prompt is not shown again: " << shell.out();
    std::size_t keyed = shell.out().size();
    shell.write("k");  // no Enter: the pause is raw again
    ASSERT_TRUE(shell.waitForOutput("\n$ ", 10000, keyed)) << "the key did not end the pause: " << shell.out();
    // The output after the key must begin with the line end; an echo would put the k at this
    // position.
    EXPECT_EQ(shell.out().compare(keyed, 2, "\r\n"), 0) << "the key was echoed: " << shell.out().substr(resumed);
    EXPECT_TRUE(sameModes(shell.terminalModes(), before));
    // After fg, $? is the status of the resumed program. The echoed command reads "status=$?", so
    // it cannot be mistaken for "status=0".
    EXPECT_TRUE(shell.run("echo status=$?"));
    EXPECT_NE(shell.out().find("status=0", keyed), std::string::npos) << shell.out();
    shell.write("exit\n");
}

TEST_F(TerminalTest, WhatIsTypedAfterTheKeyIsLeftForTheShell)
{
    Shell shell(directory);
    ASSERT_TRUE(shell.waitForOutput("$ ", 10000)) << shell.out();
    shell.write(std::string(HISTOGRAM_PROGRAM) + "\n");
    ASSERT_TRUE(promptReady(shell)) << shell.out();
    // A key of several bytes (an arrow, a UTF-8 letter), then the next
    // command typed ahead, which must reach the shell whole.
    const std::pair<const char *, int> keys[] = {{"\x1b[D", 42}, {"\xc3\xa9", 43}};
    // The number paired with a key makes the answer of each round different, so one round's output
    // cannot satisfy the other.
    for (const auto &key : keys) {
        SCOPED_TRACE(key.second);
        std::string::size_type from = shell.out().size();
        shell.write("example.txt\n");
        ASSERT_TRUE(shell.waitForOutput(pausePrompt, 10000, from)) << shell.out();
        const std::string answer = "ahead-" + std::to_string(key.second);
        // The shell has to work out the sum: the echo shows "ahead-$((42 + 0))", and "ahead-42"
        // appears once the command has run. A pause that read too little of the key would leave
        // stray bytes before echo, and one that read too much would swallow its start.
        shell.write(std::string(key.first) + "echo ahead-$((" + std::to_string(key.second) + " + 0))\n");
        ASSERT_TRUE(shell.waitForOutput(answer, 10000, from)) << "the typed-ahead command was lost: " << shell.out();
        // The first round ends at the shell's prompt, so the program is started again for the
        // second key; after the last key there is nothing more to start.
        if (key.second == 42) {
            shell.write(std::string(HISTOGRAM_PROGRAM) + "\n");
            ASSERT_TRUE(promptReady(shell)) << shell.out();
        }
    }
    shell.write("exit\n");
}

TEST_F(TerminalTest, ANameTooLongForTheBufferIsRefusedNotCut)
{
    // A file bears the first 29 characters, which a cut name would open.
    const std::string name(30, 'n');
    // The name typed has 30 characters and this file's has 29. A program that cut the name would
    // open this file and print a report instead of the refusal.
    std::ofstream(directory + "/" + name.substr(0, 29)) << "1 1";
    TerminalProgram program(directory, "");
    ASSERT_TRUE(promptReady(program));
    program.write(name + "\n");
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.out();
    // The message quotes the first 29 characters and marks the cut with dots.
    EXPECT_NE(program.out().find("File name \"" + name.substr(0, 29) + "...\" is longer than 29 characters!"),
              std::string::npos)
        << program.out();
    program.write("k");
    EXPECT_EQ(program.wait(5000), 1);
}

TEST_F(TerminalTest, EverySignalAtTheNamePromptPutsTheTerminalBack)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPWR, SIGABRT}) {
        SCOPED_TRACE(strsignal(signal));
        TerminalProgram program(directory, "");
        ASSERT_TRUE(promptReady(program)) << program.out();
        // promptReady() has seen ICANON switched off, so the signal finds changed modes and equal
        // ones afterwards mean they were restored. SIGINT gives 130 here, SIGALRM 142.
        kill(program.pid(), signal);
        EXPECT_EQ(program.wait(5000), 128 + signal);
        EXPECT_TRUE(sameModes(program.terminalModes(), program.modesAtStart())) << "the terminal was left changed";
    }
}

TEST_F(TerminalTest, AResizeWhileTheTerminalHoldsItsOutputFailsNothing)
{
    // Ctrl+S holds the terminal's output: the echo of the next key waits
    // in its write, which the resize's signal interrupts.
    TerminalProgram program(directory, "");
    ASSERT_TRUE(promptReady(program));
    program.write("exam");
    // Waits for the echo, so that these four letters are out before the output is held.
    ASSERT_TRUE(program.waitForOutput("exam", 5000));
    program.write("\x13");
    program.write("p");
    // The main thread's id equals the process id, hence the same number twice. Seeing it asleep in
    // write is what makes the test sure: a signal sent earlier would find no write to interrupt.
    ASSERT_TRUE(sleepsInCall(program.pid(), program.pid(), {SYS_write}, 5000)) << "the echo was not held";
    kill(program.pid(), SIGWINCH);
    // Ctrl+Q lets the output go on, and the rest of the name follows: "exam", "p" and "le.txt"
    // make example.txt.
    program.write("\x11");
    program.write("le.txt\n");
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.out();
    program.write("k");
    EXPECT_EQ(program.wait(5000), 0) << program.out();
    // An interrupted write that was taken for a failed one would be reported with these words.
    EXPECT_EQ(program.out().find("could not be written"), std::string::npos) << program.out();
    EXPECT_NE(program.out().find("example.txt"), std::string::npos) << "the held echo was lost: " << program.out();
}

TEST_F(TerminalTest, ANameIsTakenByteForByteInAnyLocale)
{
    // A name that loses its "é" opens the other file.
    std::ofstream(directory + "/donn\xc3\xa9" "es.txt") << "2 4 4";
    // Its data gives another mode than the accented file's, so the report tells which of the two
    // was opened.
    std::ofstream(directory + "/donnes.txt") << "1 1";
    struct Locale {
        std::vector<std::string> set;
        bool editor;  // the line editor serves, rather than the terminal's own line
    } locales[] = {
        {{}, true},                             // C.UTF-8
        {{"LC_ALL=C"}, false},
        {{"LC_ALL=no_SUCH.locale"}, false},
        {{"LC_CTYPE=C", "LANG=C.UTF-8"}, false},
    };
    for (const Locale &locale : locales) {
        SCOPED_TRACE(locale.set.empty() ? "LANG=C.UTF-8" : locale.set[0]);
        TerminalProgram program(directory, "", 0, {}, locale.set);
        // Where editor is false the prompt's text is enough, and nothing is asked of ICANON;
        // promptReady() would fail if the terminal kept its line mode.
        if (locale.editor) {
            ASSERT_TRUE(promptReady(program)) << program.out();
        } else {
            ASSERT_TRUE(program.waitForOutput(namePrompt, 10000)) << program.out();
        }
        // The literal is split after \xa9 because a hex escape takes every hex digit that follows,
        // and the e of "es" is one.
        program.write("donn\xc3\xa9" "es.txt\n");
        // Mode 4, occurring twice, is the content of the accented file; a name that lost the two
        // bytes would report mode 1.
        ASSERT_TRUE(program.waitForOutput("For this run the mode is 4 which occurred 2 times.", 10000)) << program.out();
        ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000));
        program.write("k");
        EXPECT_EQ(program.wait(5000), 0);
        EXPECT_TRUE(sameModes(program.terminalModes(), program.modesAtStart()));
    }
}

TEST_F(TerminalTest, AnUnknownTerminalTypeGetsThePlainPromptWithoutAWord)
{
    TerminalProgram program(directory, "", 0, {}, {"TERM=no-such-terminal"});
    // Waits for the text alone, as a plain prompt can leave ICANON on, which promptReady() would
    // wait in vain to see cleared.
    ASSERT_TRUE(program.waitForOutput(namePrompt, 10000)) << program.out();
    program.write("example.txt\n");
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.out();
    program.write("k");
    EXPECT_EQ(program.wait(5000), 0);
    EXPECT_EQ(program.out().find("terminal type"), std::string::npos) << program.out();
    // Position 0 means that the prompt is the very first output, so a warning of any wording
    // before it fails the test.
    EXPECT_EQ(program.out().find(namePrompt), 0u) << "something came before the prompt: " << program.out();
}

TEST_F(TerminalTest, ASignalEndsARunStoppedInTheBackground)
{
    Shell shell(directory);
    ASSERT_TRUE(shell.waitForOutput("$ ", 10000)) << shell.out();
    std::size_t started = shell.out().size();
    // Quoted apart, so that the echoed command does not read as its output.
    ASSERT_TRUE(shell.run(std::string(HISTOGRAM_PROGRAM) + " & echo \"pid\"\"=$!\""));
    std::string::size_type at = shell.out().find("pid=", started);
    ASSERT_NE(at, std::string::npos) << shell.out();
    // Skips the four characters of "pid="; stol() stops at the first character that is not a
    // digit, so the rest of the output does no harm.
    pid_t program = pid_t(std::stol(shell.out().substr(at + 4)));
    // It stops as it reads the name from the terminal, as background jobs
    // do. The shell's own list of jobs may lag behind: the process's state
    // is the proof.
    char state = 0;
    // A background job that reads from its terminal gets SIGTTIN, which stops it. State 'T' shows
    // that this has happened before the signal is sent.
    for (int waited = 0; waited < 10000 && (state = processState(program)) != 'T'; waited += 5)
        usleep(5000);
    ASSERT_EQ(state, 'T') << "pid " << program << ": " << shell.out();
    // SIGTERM is what kill sends by default. A stopped process acts on it once it is continued, so
    // the job has to be woken as well to end.
    ASSERT_TRUE(shell.run("kill %1"));
    int endingSignal = 0;
    // The shell may collect the ended job at any moment, so both 'Z' and 0 (gone) count as ended.
    for (int waited = 0; waited < 10000 && (state = processState(program, &endingSignal)) != 'Z' && state != 0;
         waited += 5)
        usleep(5000);
    EXPECT_TRUE(state == 'Z' || state == 0) << "the job stays stopped, state " << state;
    // The ending signal can be read while the process is still a zombie; once the shell has
    // collected it there is nothing left to check. SIGTERM here means the signal itself ended the
    // process, not an exit with status 143.
    if (state == 'Z') {
        EXPECT_EQ(endingSignal, SIGTERM);
    }
    shell.write("exit\n");
}

TEST_F(TerminalTest, WithItsFileTheRunPausesAtTheTerminalNotInItsOutput)
{
    Shell shell(directory);
    ASSERT_TRUE(shell.waitForOutput("$ ", 10000)) << shell.out();
    // With the output in a file, the terminal's modes tell when the program has started to wait:
    // bash runs without line editing, so it is the program that switches ICANON off.
    auto waitForPause = [&shell] {
        for (int waited = 0; waited < 10000; waited += 5) {
            if (!(shell.terminalModes().c_lflag & ICANON))
                return true;
            usleep(5000);
        }
        return false;
    };
    // Standard output goes to a file, as from make: the prompt is on the
    // terminal, shown again after Ctrl+Z and fg, and a key there ends it.
    shell.write(std::string(HISTOGRAM_PROGRAM) + " -o /dev/null example.txt >out.txt\n");
    ASSERT_TRUE(waitForPause()) << shell.out();
    ASSERT_TRUE(shell.waitForOutput(pausePrompt, 10000)) << shell.out();
    // Two rounds, so that a program resumed once is shown to stop and resume properly again.
    for (int stop = 0; stop < 2; ++stop) {
        std::size_t before = shell.out().size();
        shell.write("\x1a");
        ASSERT_TRUE(shell.waitForOutput("Stopped", 10000, before)) << shell.out();
        ASSERT_TRUE(shell.waitForOutput("\n$ ", 10000, before)) << shell.out();
        // Moved past the shell's prompt, so that the pause prompt awaited below is one printed
        // after this fg.
        before = shell.out().size();
        shell.write("fg\n");
        ASSERT_TRUE(waitForPause()) << shell.out();
        ASSERT_TRUE(shell.waitForOutput(pausePrompt, 10000, before)) << shell.out();
    }
    std::size_t before = shell.out().size();
    shell.write("k");
    ASSERT_TRUE(shell.waitForOutput("\n$ ", 10000, before)) << shell.out();
    // The prompt was printed before the key, so the search starts its length, 32 characters, ahead
    // of before. With before at 500 it starts at 468, where the prompt should lie.
    EXPECT_NE(shell.out().find(pausePrompt + "\r\n$ ", before - pausePrompt.size()), std::string::npos)
        << "the prompt's line was not ended: " << shell.out();
    std::ifstream file(directory + "/out.txt");
    std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An exact comparison: a pause prompt that had gone to standard output would make the file
    // longer than the report.
    EXPECT_EQ(written, exampleReport);

    // The name typed at the terminal, standard output to a file: the pause's
    // prompt goes to the file once, and is not written there again after fg.
    shell.write(std::string(HISTOGRAM_PROGRAM) + " >typed.txt\n");
    // The name prompt goes into the file, so it cannot be awaited on the terminal; the name is
    // typed straight away.
    shell.write("example.txt\n");
    ASSERT_TRUE(waitForPause()) << shell.out();
    before = shell.out().size();
    shell.write("\x1a");
    ASSERT_TRUE(shell.waitForOutput("Stopped", 10000, before)) << shell.out();
    ASSERT_TRUE(shell.waitForOutput("\n$ ", 10000, before)) << shell.out();
    shell.write("fg\n");
    ASSERT_TRUE(waitForPause()) << shell.out();
    before = shell.out().size();
    shell.write("k");
    ASSERT_TRUE(shell.waitForOutput("\n$ ", 10000, before)) << shell.out();
    std::ifstream typed(directory + "/typed.txt");
    written.assign(std::istreambuf_iterator<char>(typed), std::istreambuf_iterator<char>());
    // One name prompt, the report, one pause prompt and its newline: a second pause prompt written
    // after fg would break the match.
    EXPECT_EQ(written, namePrompt + exampleReport + pauseLine);
    shell.write("exit\n");
}

TEST_F(TerminalTest, ARunInTheBackgroundEndsWithoutWaiting)
{
    // Started with &, the run is not the one its terminal answers: it does
    // not wait, and is not stopped for taking the terminal.
    Shell shell(directory);
    ASSERT_TRUE(shell.waitForOutput("$ ", 10000)) << shell.out();
    // wait passes on the job's own status, which echo then prints. The echoed command holds "ended
    // $?", so "ended 0" can come from the result alone.
    shell.write(std::string(HISTOGRAM_PROGRAM) + " -o /dev/null example.txt >background.txt & wait $!; echo \"ended $?\"\n");
    EXPECT_TRUE(shell.waitForOutput("ended 0", 10000)) << shell.out();
    std::ifstream file(directory + "/background.txt");
    std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, exampleReport);
    shell.write("exit\n");
}

TEST_F(TerminalTest, NoWaitEndsARefusedRunWithoutAKey)
{
    TerminalProgram program(directory, "", 0, {"--no-wait", "missing.txt"});
    // No key is written, so ending within the time-out shows that there was no pause, and status 1
    // that the missing file was still refused.
    EXPECT_EQ(program.wait(5000), 1) << program.out();
    EXPECT_EQ(program.out().find(pausePrompt), std::string::npos) << program.out();
}

TEST_F(TerminalTest, CtrlZAndFgAtTheNamePromptKeepWhatWasTyped)
{
    Shell shell(directory);
    ASSERT_TRUE(shell.waitForOutput("$ ", 10000)) << shell.out();
    shell.write(std::string(HISTOGRAM_PROGRAM) + "\n");
    ASSERT_TRUE(shell.waitForOutput(namePrompt, 10000)) << shell.out();
    // Typing waits until the editor takes keys one by one, since keys sent while it sets up may be
    // dropped.
    for (int waited = 0; waited < 10000 && (shell.terminalModes().c_lflag & ICANON); waited += 5)
        usleep(5000);
    shell.write("exam");
    ASSERT_TRUE(shell.waitForOutput("exam", 10000)) << shell.out();
    std::size_t before = shell.out().size();
    shell.write("\x1a");
    ASSERT_TRUE(shell.waitForOutput("Stopped", 10000, before)) << shell.out();
    ASSERT_TRUE(shell.waitForOutput("\n$ ", 10000, before)) << shell.out();
    shell.write("fg\n");
    // The shell's own prompt has ICANON on, so seeing it off again means that the resumed program
    // has its editor back.
    for (int waited = 0; waited < 10000 && (shell.terminalModes().c_lflag & ICANON); waited += 5)
        usleep(5000);
    // Just the rest of the name is typed. The report can appear only if "exam", typed before the
    // stop, is still in the line.
    shell.write("ple.txt\n");
    EXPECT_TRUE(shell.waitForOutput("For this run the mode is 9 which occurred 4 times.", 10000, before))
        << shell.out();
    ASSERT_TRUE(shell.waitForOutput(pausePrompt, 10000, before)) << shell.out();
    shell.write("k");
    ASSERT_TRUE(shell.waitForOutput("\n$ ", 10000, before + 1)) << shell.out();
    shell.write("exit\n");
}

TEST_F(TerminalTest, TheNameCanBeEditedAndCompleted)
{
    // The files differ in the mode or in how often it occurs, so the report's last line tells
    // which one was opened: this one gives mode 4, twice. A new file needs a pair of its own, and
    // a name that does not fit the starts completed below.
    std::ofstream(directory + "/my data.txt") << "2 4 4";
    // Completing "a" relies on this being the one name here with a lower-case a in front; A.txt
    // below does not fit, as case counts.
    std::ofstream(directory + "/a&b.txt") << "2 5 5";
    mkdir((directory + "/folder").c_str(), 0755);
    std::ofstream(directory + "/folder/inner.txt") << "2 6 6";
    // Three levels take three Tabs: "nes" becomes nest/, then nest/sub/, then nest/sub/deep.txt.
    mkdir((directory + "/nest").c_str(), 0755);
    mkdir((directory + "/nest/sub").c_str(), 0755);
    std::ofstream(directory + "/nest/sub/deep.txt") << "2 7 7";
    std::ofstream(directory + "/caf\xe9.txt") << "2 8 8";  // Latin-1, as an older system names it
    std::ofstream(directory + "/caf.txt") << "2 1 1";      // which a dropped byte would read
    std::ofstream(directory + "/lat\xe9.txt") << "2 3 3";
    // Byte sequences that look like characters but are none, or a character
    // that could be mistaken for a byte's stand-in; beside each, the file
    // that a name decoded loosely would open.
    std::ofstream(directory + "/\xe0\x81\x81.txt") << "3 2 2 2";  // a longer form of "A"
    std::ofstream(directory + "/A.txt") << "2 1 1";
    std::ofstream(directory + "/\xed\xa0\x80.txt") << "4 2 2 2 2";  // a UTF-16 surrogate
    std::ofstream(directory + "/.txt") << "2 1 1";
    std::ofstream(directory + "/\xf4\x8f\xbf\xa9.txt") << "5 2 2 2 2 2";  // U+10FFE9
    std::ofstream(directory + "/\xe9.txt") << "2 1 1";
    std::ofstream(directory + "/x\xff.txt") << "6 2 2 2 2 2 2";  // the last byte that has a stand-in
    mkdir((directory + "/hid").c_str(), 0755);
    std::ofstream(directory + "/hid/.hidden.txt") << "2 1 1";
    // Beside the hidden file this is the one name Tab may offer in hid/. Holding 2 seven times, it
    // cannot be confused with the other.
    std::ofstream(directory + "/hid/shown.txt") << "7 2 2 2 2 2 2 2";
    // Tab on "two w" can complete the shared part, "two words ", and no further; the typed "1.txt"
    // then picks this file.
    std::ofstream(directory + "/two words 1.txt") << "8 2 2 2 2 2 2 2 2";
    std::ofstream(directory + "/two words 2.txt") << "2 1 1";
    // keys is what is typed, Enter included. modeLine is the end of the report's last line and
    // stands for the file that had to be opened.
    struct Typing {
        const char *what;
        std::string keys;
        std::string modeLine;
    } typings[] = {
        {"a backspace and arrow keys", "eample.txtz\x7f" + std::string(9 * 3, ' ') + "x\n",
         "the mode is 9 which occurred 4 times."},
        {"Tab completing the only name that fits", "exa\t\n", "the mode is 9 which occurred 4 times."},
        {"a completed name with a blank is not quoted", "my\t\n", "the mode is 4 which occurred 2 times."},
        {"nor one with a character a shell would quote", "a\t\n", "the mode is 5 which occurred 2 times."},
        {"the whole line is the name completed, blanks and all", "my d\t\n", "the mode is 4 which occurred 2 times."},
        {"a folder, then on into it", "fol\t\t\n", "the mode is 6 which occurred 2 times."},
        {"a folder inside a folder, then on into it", "nes\t\t\t\n", "the mode is 7 which occurred 2 times."},
        {"a byte that is not UTF-8, typed, is kept", "caf\xe9.txt\n", "the mode is 8 which occurred 2 times."},
        {"Tab on the one name that holds such a byte", "lat\t\n", "the mode is 3 which occurred 2 times."},
        {"a longer form of a character is kept as typed", "\xe0\x81\x81.txt\n", "the mode is 2 which occurred 3 times."},
        {"a surrogate is kept as typed", "\xed\xa0\x80.txt\n", "the mode is 2 which occurred 4 times."},
        {"a private character is kept as typed", "\xf4\x8f\xbf\xa9.txt\n", "the mode is 2 which occurred 5 times."},
        {"a byte 0xFF typed is kept", "x\xff.txt\n", "the mode is 2 which occurred 6 times."},
        {"Tab passes hidden files over", "hid/\t\n", "the mode is 2 which occurred 7 times."},
        {"Tab on a start with blanks that several names share", "two w\t1.txt\n",
         "the mode is 2 which occurred 8 times."},
    };
    // Nine left arrows in place of the blanks: the cursor back after the "e".
    std::string &arrows = typings[0].keys;
    // The 27 blanks become nine sequences of three bytes. After "eample.txt", whose z the
    // backspace removed, nine steps left put the cursor behind the first e, and x makes it
    // "example.txt". Going on from at + 3 passes the sequence just put in.
    for (std::string::size_type at = arrows.find(' '); at != std::string::npos; at = arrows.find(' ', at + 3))
        arrows.replace(at, 3, "\x1b[D");
    // In a UTF-8 locale, and in the C locale of servers and containers,
    // where the editor serves too.
    for (const Typing &typing : typings)
    for (const std::vector<std::string> &locale : {std::vector<std::string>{}, {"LC_ALL=C"}}) {
        SCOPED_TRACE(std::string(typing.what) + (locale.empty() ? " (C.UTF-8)" : " (C)"));
        TerminalProgram program(directory, "", 0, {}, locale);
        ASSERT_TRUE(promptReady(program));
        // Sent byte by byte, as a terminal may deliver them, so characters and arrow keys of
        // several bytes reach the editor in pieces.
        for (char key : typing.keys) {
            program.write(std::string(1, key));
            if (key == '\t')
                usleep(100000);  // a completion is shown before the next key
        }
        ASSERT_TRUE(program.waitForOutput("For this run " + typing.modeLine, 10000)) << program.out();
        ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000));
        program.write("k");
        EXPECT_EQ(program.wait(5000), 0);
        EXPECT_TRUE(sameModes(program.terminalModes(), program.modesAtStart()));
    }
}

TEST_F(TerminalTest, TabRingsTheBellOnlyWhenNoneOrSeveralNamesFit)
{
    std::ofstream(directory + "/bell-one.txt") << "2 4 4";
    std::ofstream(directory + "/twin-1.txt") << "2 4 4";
    std::ofstream(directory + "/twin-2.txt") << "2 4 4";
    // A bell is expected where Tab cannot settle on one name. For those rows the bell itself is
    // the text to wait for.
    const struct {
        const char *typed;
        bool bell;
        const char *shown;  // what the line shows once Tab has done its work
    } tabs[] = {
        {"bell-o\t", false, "bell-one.txt"},
        {"nothing-fits\t", true, "\a"},
        {"twin\t", true, "\a"},
    };
    for (const auto &tab : tabs) {
        SCOPED_TRACE(tab.typed);
        TerminalProgram program(directory, "");
        ASSERT_TRUE(promptReady(program));
        // Taken before the typing, so that the searches below cover just what this Tab brought
        // about.
        std::size_t from = program.out().size();
        program.write(tab.typed);
        ASSERT_TRUE(program.waitForOutput(tab.shown, 10000, from)) << program.out();
        // Checked after the expected text has come. In the first row this means that the name was
        // completed in full and no bell rang on the way.
        EXPECT_EQ(program.out().find('\a', from) != std::string::npos, tab.bell) << program.out().substr(from);
        // The literal is split because the e of "example" would otherwise be read as another digit
        // of the hex escape.
        program.write("\x15" "example.txt\n");  // Ctrl+U: the line anew
        ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.out();
        program.write("k");
        EXPECT_EQ(program.wait(5000), 0);
    }
}

TEST_F(TerminalTest, TheTerminalIsRestoredHoweverThePromptEnds)
{
    // A status of -1 marks the ending that leads to a refusal and its pause; the others end the
    // program at the prompt itself. Ctrl+C is typed after "exa", so the line is half entered when
    // it comes.
    struct Ending {
        const char *what;
        std::function<void(TerminalProgram &)> end;
        int status;
    } endings[] = {
        {"Enter", [](TerminalProgram &program) { program.write("missing.txt\n"); }, -1},
        {"Ctrl+C", [](TerminalProgram &program) { program.write("exa\x03"); }, 128 + SIGINT},
        {"SIGTERM", [](TerminalProgram &program) { kill(program.pid(), SIGTERM); }, 128 + SIGTERM},
    };
    for (const Ending &ending : endings) {
        if (HasFailure())
            return;
        SCOPED_TRACE(ending.what);
        TerminalProgram program(directory, "");
        ASSERT_TRUE(promptReady(program));
        ending.end(program);
        if (ending.status < 0) {  // refused: the pause, then a key
            ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000)) << program.out();
            program.write("k");
            // The key ends the pause, and status 1 is left from the file that was not found.
            EXPECT_EQ(program.wait(5000), 1);
        } else {
            EXPECT_EQ(program.wait(5000), ending.status);
        }
        EXPECT_TRUE(sameModes(program.terminalModes(), program.modesAtStart())) << "the terminal was left changed";
    }
}

TEST_F(TerminalTest, ANoticeDuringThePauseGetsALineOfItsOwn)
{
    TerminalProgram program(directory, displayName());
    ASSERT_TRUE(promptReady(program));
    program.write("example.txt\n");
    ASSERT_TRUE(program.waitForOutput(pausePrompt, 10000));
    Window window = findWindow(display, "Histogram", 5000);
    ASSERT_NE(window, 0u);
    // This goes to the window, not the terminal, so the notice arrives while the program is
    // waiting for a key.
    pressKey(display, window, XK_s, ControlMask);
    // The notice must end its own line and be followed by the prompt once more, so that the pause
    // can still be seen to wait.
    ASSERT_TRUE(program.waitForOutput(".png\r\n" + pausePrompt, 5000)) << program.out();
    // The other end of the notice: the waiting prompt's line is ended before it begins.
    EXPECT_NE(program.out().find(pausePrompt + "\r\nhistogram: window \"Histogram\" saved as "), std::string::npos)
        << program.out();
    // The 9 is the length of "saved as ", so at is where the picture's name starts.
    std::string::size_type at = program.out().find("saved as ") + 9;
    // Removes the saved picture. The name runs through its ".png": with at 100 and ".png" found at
    // 120, 120 + 4 - 100 takes 24 characters.
    std::remove(program.out().substr(at, program.out().find(".png", at) + 4 - at).c_str());

    // The close button ends the pause's line too.
    pressCloseButton(display, window);
    EXPECT_EQ(program.wait(5000), 0);
    // The size is tested first because size() - 2 would wrap round to a huge position on shorter
    // output.
    EXPECT_TRUE(program.out().size() >= 2 && program.out().compare(program.out().size() - 2, 2, "\r\n") == 0)
        << program.out();
}

}  // namespace
