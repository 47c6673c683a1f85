// Notices of the graphics library on standard error.
#ifndef GRAPHICS_NOTICE_H
#define GRAPHICS_NOTICE_H

// Writes one line on standard error, "<program>: <text>", where <program> is
// the name the process was started under. Every notice of the library goes
// through here.
void notice(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
