// Waits for a key at the console, the way a command interpreter's pause does.
#ifndef CONSOLE_PAUSE_H
#define CONSOLE_PAUSE_H

// Prints "Press any key to continue . . . " and waits: on a terminal for one
// key press, unechoed and without Enter; otherwise for one byte of standard
// input, or its end. The line is ended afterwards. The terminal's modes are
// restored however the wait ends: a key, SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE, or std::quick_exit from another thread.
void pauseForKey();

#endif
