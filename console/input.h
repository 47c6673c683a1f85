// Standard input, or the terminal, read a byte at a time, as the name's
// prompt and the pause read it.
#ifndef CONSOLE_INPUT_H
#define CONSOLE_INPUT_H

enum class InputRead { byte, end, otherReady, timedOut };

// Reads one byte of fd (standard input unless another is given), waiting
// for it also when it was left non-blocking. end: the input ended or
// failed. With otherFd, a readable otherFd ends the wait first
// (otherReady), as does a run asked to end, which without otherFd ends the
// input; an fd of -1 waits for otherFd alone. A timeoutMs of -1 waits for
// ever.
InputRead readInputByte(unsigned char &byte, int otherFd = -1, int timeoutMs = -1, int fd = 0);

// Takes the rest of a key that sends several bytes (an escape sequence or
// a UTF-8 character) whose first byte was read from fd; whatever was typed
// after the key is left for the next reader.
void takeRestOfKey(unsigned char first, int fd = 0);

#endif
