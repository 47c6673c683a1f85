// A file created under a name that nothing had, numbered until one is free.
#ifndef RUNTIME_NEW_FILE_H
#define RUNTIME_NEW_FILE_H

#include <functional>
#include <string>

// Creates a file for writing in folder (a descriptor, or AT_FDCWD for the
// current one), under name(1), name(2), ... while the name is taken, never
// opening what is there, up to 100000 names. Returns the descriptor (closed
// on exec) with the name in created, or -1 with errno set (EEXIST when
// every name was taken).
int createNumberedFile(int folder, const std::function<std::string(int)> &name, unsigned mode, std::string &created);

#endif
