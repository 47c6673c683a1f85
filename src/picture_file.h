// The chart's picture, kept in the file named on the command line.
#ifndef PICTURE_FILE_H
#define PICTURE_FILE_H

#include <sys/stat.h>

// Whether a name can take the picture, which is always PNG: false, after a
// notice, when its extension names another picture or document format.
bool pictureNameFits(const char *path);

// Whether the named picture file is the given file (however either is
// named): true, after a notice naming what it is (what), when writing the
// picture would replace it.
bool pictureWouldReplace(const char *path, const struct stat &file, const char *what);

// For a picture named "-": keeps standard output's file for the picture and
// sends the program's own text to standard error from here on. False, after
// a notice, when standard output is a terminal, which a picture would garble.
bool sendPictureToStandardOutput();

// Names the file that keepPictureFile writes, null for none ("-": standard
// output's file, kept by sendPictureToStandardOutput), and the title of the
// window whose picture it holds.
void setPictureFile(const char *path, const char *title);

// Writes the current window's picture to the named file, as the kernel
// resolves the name: what ">" would refuse is refused. A regular file there
// is replaced whole, keeping its owner, group, mode and extended attributes
// (or, where a new file could not keep them, written into), or left as it
// was when the picture cannot be written: one notice then says why. A
// character device or a named pipe (/dev/null, /dev/stdout, a process's
// input) is written straight. Only the first call writes; later ones, on
// any thread, wait for it and give its outcome. Safe in an at_quick_exit
// handler while the window is open. Returns false when the picture could
// not be written; true when it was, or when no file is named.
bool keepPictureFile();

#endif
