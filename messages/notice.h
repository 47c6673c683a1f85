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

// A function run around each notice, which calls writeNotice(notice) once;
// null for none. See setnoticehook in graphics.h.
void setNoticeHook(void (*around)(void (*writeNotice)(void *), void *notice));

// From now on the calling thread's notices never wait for standard error
// (a thread that must go on serving, whose notices nobody may be reading):
// what standard error does not take at once is written before the next
// notice of a thread that waits, or by writePendingNotices.
void noticesNeverWait();

// Writes what is left of such notices, waiting for standard error as
// notices do.
void writePendingNotices();

#endif
