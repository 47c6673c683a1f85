// The terminal keys are read from (standard input, or the controlling
// terminal): its modes, taken for single keys and always put back.
#ifndef CONSOLE_TERMINAL_H
#define CONSOLE_TERMINAL_H

// Keeps the modes of the terminal on fd as they are now, to be put back;
// false when fd is no terminal.
bool saveTerminalModes(int fd = 0);

// Single keys, unechoed and without Enter; Ctrl+S and Ctrl+Q are keys too.
void takeSingleKeys();

// Puts the kept modes back when they were changed, unless the process is
// in the background of its controlling terminal (whose modes are then the
// foreground job's). Safe in a signal handler.
void restoreTerminal();

// Whether the modes are changed now (and are to be put back).
bool terminalModesChanged();

// Counts the modes as changed by another (a line editor), or no longer.
void countModesChanged(bool changed);

#endif
