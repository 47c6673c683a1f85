// The console dialogue that obtains the data: the prompt, the file's name,
// the file itself, and the line that says why they cannot be used.
#ifndef ASK_FILE_H
#define ASK_FILE_H

#include <string>

// What the dialogue obtained.
struct FileRead {
    std::string refusal;    // the line that says why the data cannot be used; empty when it can
    std::string shownName;  // the file's name as messages show it
    int count = 0;          // values read into the store
};

// Reads the data file's values into values (room for valueCapacity): the
// file named givenName, or, when that is null, the one whose name is asked
// for; unless noCountLine is set, the file starts with the count. What of
// the file is left out is said in a notice.
FileRead readFile(int *values, const char *givenName, bool noCountLine);

#endif
