// The data file's contents: a count N and then N values from 0 to 9, or,
// in a file without its count line, the values alone.
#ifndef DATAFILE_H
#define DATAFILE_H

#include <cstdio>
#include <string>

const int valueCapacity = 150;  // values a data file may hold
const int largestValue = 9;     // values lie in 0 to largestValue

// Characters of a piece of the file that a message quotes at the most.
const int pieceCharacters = 20;

// Whether the file starts with the count of its values.
enum class CountLine { first, none };

// What follows the last number the reader needed, when more than white
// space does.
struct Leftover {
    enum Kind { nothing, moreValues, otherText };
    Kind kind = nothing;
    int values = 0;  // moreValues: how many values from 0 to 9 follow, and nothing else
    bool atLeast = false;  // moreValues: ... or at least, when the look-ahead stopped at its bound
    int line = 0;    // otherText: the line of the last number read
};

// What a data file gave: its values' count, or why they cannot be used.
struct DataRead {
    std::string refusal;   // one line that names the file, says what is wrong
                           // and where, and quotes the piece at fault; empty
                           // when the values can be used
    int count = 0;         // values read into the store
    int countLine = 0;     // with a count line: where it is,
    std::string countText; // and the count as it stands there
    Leftover leftover;     // what was ignored after the last value needed
};

// Reads the values from an open data file into values (room for
// valueCapacity): with CountLine::first the count and then that many values,
// anything after the last one ignored; with CountLine::none every value in
// the file. subject starts every refusal, naming where the data comes
// from: File "marks.txt", Standard input. Slots past the count are never
// written.
DataRead readData(std::FILE *file, const char *subject, CountLine countLine, int *values);

#endif
