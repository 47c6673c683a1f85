// Notices: the lines the program and its graphics library write on
// standard error.
#ifndef MESSAGES_NOTICE_H
#define MESSAGES_NOTICE_H

// Writes one line on standard error, "<program>: <text>", where <program> is
// the name the process was started under. Every notice goes through here;
// strings from outside in it are to be passed through escaped() first.
void notice(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Functions run before and after each notice, each may be null; see
// setnoticehooks in graphics.h.
void setNoticeHooks(void (*before)(void), void (*after)(void));

#endif
