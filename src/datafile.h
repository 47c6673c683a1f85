// The data file's contents: a count N and then N values from 0 to 9, or,
// in a file without its count line, the values alone.
#ifndef DATAFILE_H
#define DATAFILE_H

#include <cstdio>

const int valueCapacity = 150;  // values a data file may hold
const int largestValue = 9;     // values lie in 0 to largestValue

// Characters of a piece of the file that a message quotes at the most.
const int pieceCharacters = 20;

enum class DataRead {
    good,
    textIgnored,  // good, but text followed the last value read
    refused,
};

// Whether the file starts with the count of its values.
enum class CountLine { first, none };

// Reads the values from an open data file into count and values (room for
// valueCapacity): with CountLine::first the count and then that many values,
// anything after the last one ignored; with CountLine::none every value in
// the file. When they are good and text was ignored, message says what and
// where (and how many values it held). When they cannot be used, message is
// one line that names the file, says what is wrong and where, and quotes the
// piece of the file at fault. Slots past the count are never written.
DataRead readData(std::FILE *file, const char *name, CountLine countLine, int *count, int *values, char *message,
                  int messageSize);

#endif
