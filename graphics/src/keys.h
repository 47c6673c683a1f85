// Keys typed in the library's windows, waiting to be taken by getch.
#ifndef GRAPHICS_KEYS_H
#define GRAPHICS_KEYS_H

// Adds a key to the end of the queue (from a window's thread).
void pushKey(int key);

// Whether a key waits.
bool keyWaiting();

// Takes the first key, waiting for one when none waits.
int takeKey();

// A descriptor that is readable while a key waits; -1 when none could be had.
int keyDescriptor();

#endif
