// The data file's contents: a count N and then N values from 0 to 9.
#ifndef DATAFILE_H
#define DATAFILE_H

#include <cstdio>

const int valueCapacity = 150;  // values a data file may hold
const int largestValue = 9;     // values lie in 0 to largestValue

// Reads the count and the values from an open data file into count and
// values (room for valueCapacity). Returns true when they are good;
// otherwise false, with one line in message that names the file and says
// what is wrong and where. Slots past the count are never written.
bool readData(std::FILE *file, const char *name, int *count, int *values, char *message, int messageSize);

#endif
