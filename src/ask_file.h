// The console dialogue that obtains the data: the prompt, the file's name,
// the file itself, and the line that says why they cannot be used.
#ifndef ASK_FILE_H
#define ASK_FILE_H

#include "datafile.h"

#include <string>
#include <sys/stat.h>

// What the dialogue obtained.
struct FileRead {
    std::string refusal;  // the line that says why the data cannot be used; empty when it can
    std::string about;    // where the data comes from, as a notice names it:
                          // file "marks.txt", standard input
    struct stat file {};  // the data's file, when it could be opened
    bool opened = false;
    int count = 0;        // values counted
    std::string caption;  // what the header line names the column read, or ""
};

// Counts the data file's values into frequency: the file named givenName
// ("-" for standard input), or, when that is null, the one whose name is
// asked for, read by rules. What of the file is left out, and why a file
// cannot be opened, is said in a notice.
FileRead readFile(Tally &frequency, const char *givenName, const ReadRules &rules);

#endif
