// Waits for a key at the console, the way a command interpreter's pause does.
#ifndef CONSOLE_PAUSE_H
#define CONSOLE_PAUSE_H

// How the pause ended: a key at the console, a readable otherKeys, or no
// wait at all, since nobody was there to answer.
enum class PauseEnd { console, otherKey, none };

// Where the pause's key comes from: standard input, with the prompt on
// standard output; or, when standard input is not the program's, the
// controlling terminal, with the prompt there.
enum class KeysFrom { standardInput, controllingTerminal };

// Prints "Press any key to continue . . . " and waits: on a terminal for one
// key press, unechoed and without Enter (the rest of a key that sends several
// bytes is taken too; what was typed after it is left); otherwise for one
// byte of standard input, or its end. A readable otherKeys descriptor, when
// given, ends the wait as a key would. The line is ended afterwards. With
// keys from the controlling terminal and none there, it waits for otherKeys
// alone, without a prompt, or, without otherKeys, not at all. The
// terminal's modes are restored however the wait ends: a key, or any
// signal that ends the process; Ctrl+Z gives the shell its modes while the
// program is stopped.
// When otherKeys is readable but otherKeyWaits (when given) says no key
// waits there, nobody is left to type one: the console is waited for alone,
// or, when there is none, the pause ends as if it had not waited (none).
PauseEnd pauseForKey(int otherKeys = -1, KeysFrom from = KeysFrom::standardInput, bool (*otherKeyWaits)() = nullptr);

// To be run around a notice on standard error, which writeNotice(notice)
// writes: while the prompt is showing on a terminal, its line is ended
// first and the prompt shown again afterwards, so that a notice never
// joins it.
void aroundNotice(void (*writeNotice)(void *), void *notice);

#endif
