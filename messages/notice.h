// Notices: the lines the program and its graphics library write on
// standard error.
#ifndef MESSAGES_NOTICE_H
#define MESSAGES_NOTICE_H

#include <string>

// The program's name: the name the process was started under, for every
// message, usage line and hint that names it.
const char *programName();

// A printf-style text, of any length.
std::string formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes one line on standard error, "<program>: <text>", where <program> is
// programName(). Every notice goes through here;
// strings from outside in it are to be passed through escaped() first.
void notice(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Where notices are written: standard error (2) unless a duplicate of it
// is given, for the time descriptor 2 itself is taken to hear what another
// library writes there.
void setNoticeDescriptor(int fd);

// Functions run before and after each notice, each may be null; see
// setnoticehooks in graphics.h.
void setNoticeHooks(void (*before)(void), void (*after)(void));

#endif
