// The line editor a file's name is typed with at a terminal: the arrow
// keys, the usual editing keys, and Tab completing the whole line as a
// file's name.
#ifndef LINE_EDITOR_H
#define LINE_EDITOR_H

#include "utf8.h"

#include <string>

// The character type locale the editor runs in, when it can serve: a
// person at a terminal whose type is known (or not given), in a UTF-8
// locale (the environment's: "") or in the C or POSIX locale
// ("C.UTF-8", so that keys that send several bytes edit as one). Null when
// the terminal's own line editing serves instead: another locale, another
// terminal type, no terminal.
const char *lineEditorLocale(LocaleKind locale);

// Reads one line with the editor, in the given locale (the program keeps
// the C locale otherwise). Every byte typed is kept as typed, also one that
// is not part of a UTF-8 character. False at the end of input.
bool editLine(const char *prompt, const char *locale, std::string &line);

#endif
