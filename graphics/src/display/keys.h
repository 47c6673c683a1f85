// Keys typed in the library's windows, waiting to be taken by getch.
#ifndef GRAPHICS_KEYS_H
#define GRAPHICS_KEYS_H

// Adds a key to the end of the queue (from a window's thread).
void pushKey(int key);

// Whether a key waits.
bool keyWaiting();

// Takes the first key, waiting for one when none waits.
int takeKey();

// A descriptor that is readable while a key waits, while no window is left
// on screen to type one in after one was lost, and once a close button asked
// the program to end; -1 when none could be had.
int keyDescriptor();

// A window's thread begins to serve it, and ends: lost is true when the
// window went away by itself (its display or another program ended it),
// not closed by the program.
void windowServed();
void windowEnded(bool lost);

// A window's close button asks the program to end (from the window's
// thread): the close descriptor turns readable for good, then the key
// descriptor with no key waiting. Only the first request counts.
void askProgramToEnd();
int closeDescriptor();

#endif
