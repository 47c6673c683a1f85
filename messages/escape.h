// Strings from outside (file names, paths, the display's name, option
// words) as a message shows them.
#ifndef MESSAGES_ESCAPE_H
#define MESSAGES_ESCAPE_H

#include <cstddef>
#include <string>

// Characters a message shows of one string at the most.
const int shownCharacters = 1000;

// The text with every control character written out, so that it can never
// drive the terminal: \t, \r and \n, others as \ooo: C0 controls and DEL,
// the C1 controls U+0080 to U+009F (each of their bytes), and the bytes
// 0x80 to 0x9F that are not part of a valid UTF-8 character. A text of more
// than maxCharacters characters is cut after whole characters and ends in
// "...".
std::string escaped(const char *text, int maxCharacters = shownCharacters);

// The same for the first length bytes of text, which may hold NUL bytes
// (shown as \000) and is followed by a NUL byte.
std::string escaped(const char *text, std::size_t length, int maxCharacters);

// The text as valid UTF-8, for what must be UTF-8 (a window's name for
// the window manager): each byte that is not part of a valid UTF-8
// character written out as \ooo; all else as it is.
std::string validUtf8(const char *text);

#endif
