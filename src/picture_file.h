// The chart's picture, kept in the file named on the command line.
#ifndef PICTURE_FILE_H
#define PICTURE_FILE_H

// Names the file that keepPictureFile writes; null names none.
void setPictureFile(const char *path);

// Writes the current window's picture to the named file, replacing any
// file of that name whole, or leaving it as it was when the picture cannot
// be written: one notice then says why. Only the first call writes; later
// ones, on any thread, wait for it and give its outcome. Safe in an
// at_quick_exit handler while the window is open. Returns false when the
// picture could not be written; true when it was, or when no file is named.
bool keepPictureFile();

#endif
