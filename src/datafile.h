// The data file's contents: a count N and then N values, or, in a file
// without its count line, the values alone.
#ifndef DATAFILE_H
#define DATAFILE_H

#include "tally.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

// Values a file with its count line may hold unless a range is asked for:
// the usual limit, where values are the usual 1 to 9.
const int usualValueLimit = 150;

// Characters of a piece of the file that a message quotes at the most.
const int pieceCharacters = 20;

// A table's separator taken from its first line, and one made of blanks.
const char guessSeparator = '\0';
const char blanksSeparate = ' ';

// A stream read as its values come, what arrives taken at once: while it
// waits for more, update shows the counts so far, at most every updateMs
// while values come and once more when they pause; stopFd turning
// readable (Ctrl+C, a key in the chart's window), or the run's end
// request, ends the reading there as the input's end would.
struct LiveReading {
    std::function<void()> update;
    int stopFd = -1;
    int updateMs = 200;
    bool stopped = false;  // ended by stopFd or the end request
    bool ended = false;    // the input's end, or stopped, or failed
    int error = 0;         // the errno of a read that failed, or 0

    // Reads what fd has into room bytes at into, waiting for it as said
    // above; 0 at the end.
    std::size_t readSome(int fd, char *into, std::size_t room);

private:
    bool changed = false;  // values came since the last update
    std::chrono::steady_clock::time_point lastUpdate{};
};

// Whether the file starts with the count of its values.
enum class CountLine { first, none };

// How a data file is read.
struct ReadRules {
    CountLine countLine = CountLine::first;
    int mostValues = usualValueLimit;  // values it may hold at the most
    // When set, the file is a spreadsheet's table and the values are this
    // field of each line: its number, from 1, or its name in a header line.
    const char *column = nullptr;
    // The line the data starts on: 1 for a file read from its start.
    long long firstLine = 1;
    // Bytes read from the file at a time.
    std::size_t blockBytes = 64 * 1024;
    // A column's field separator: ',', ';', '\t', any other byte, or
    // blanksSeparate for runs of blanks and tabs; guessSeparator to take the
    // one the first line holds most of.
    char separator = guessSeparator;
    // The decimal mark of values: '.', or ','; a table separated by
    // semicolons takes ',' whatever this says.
    char decimalMark = '.';
    // With a column: the field that splits the rows into groups, by its
    // number or its name, each group's values counted in its own tally.
    const char *groupColumn = nullptr;
    TallyGroups *groups = nullptr;
    // When set, the file is a stream read as it comes.
    LiveReading *live = nullptr;
};

// What follows the last number the reader needed, when more than white
// space does.
struct Leftover {
    enum Kind { nothing, moreValues, otherText };
    Kind kind = nothing;
    int values = 0;  // moreValues: how many values follow, before any other text
    bool atLeast = false;  // moreValues: ... or at least, when the look-ahead stopped at its bound
    long long line = 0;  // otherText: the line of the last number read
};

// What a data file gave: its values' count, or why they cannot be used.
struct DataRead {
    std::string refusal;   // one line that names the file, says what is wrong
                           // and where, and quotes the piece at fault; empty
                           // when the values can be used
    int count = 0;         // values counted
    long long countLine = 0;  // with a count line: where it is,
    std::string countText; // and the count as it stands there
    Leftover leftover;     // what was ignored after the last value needed
    // A spreadsheet's column: its name in the header line (or ""), and the
    // rows whose field in it was empty.
    std::string columnName;
    long long emptyFields = 0;
    long long missingFields = 0;  // rows whose field says its value is missing (NA, NaN, null)
};

// Counts the values of an open data file into tally: with CountLine::first
// the count and then that many values, anything after the last one
// ignored; with CountLine::none every value in the file; with a column, the
// field of each line that it names (fields separated by commas, semicolons
// or tabs, whichever the first line has most of, quoted as spreadsheets
// quote them; a first line whose field is no number is the header). A
// value the tally does not read is refused. subject starts every refusal, naming where the
// data comes from: File "marks.txt", Standard input.
DataRead readData(std::FILE *file, const char *subject, const ReadRules &rules, Tally &tally);

#endif
