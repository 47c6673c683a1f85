// The data file's contents: a count N and then N values from 0 to 9.
#ifndef DATAFILE_H
#define DATAFILE_H

#include <cstdio>

const int valueCapacity = 150;  // values a data file may hold
const int largestValue = 9;     // values lie in 0 to largestValue

enum class DataRead {
    good,
    textIgnored,  // good, but text followed the last value read
    refused,
};

// Reads the count and the values from an open data file into count and
// values (room for valueCapacity). When they are good, anything after the
// last number needed is ignored; if that is more than white space, message
// says what was ignored and where. When they cannot be used, message is one
// line that names the file and says what is wrong and where. Slots past the
// count are never written.
DataRead readData(std::FILE *file, const char *name, int *count, int *values, char *message, int messageSize);

#endif
