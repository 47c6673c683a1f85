// Arbitrary bytes as a data file, read in the usual values, in a range of
// its own (its values outside refused, dropped or shown) and in the data's
// own range, as values or as a spreadsheet's column: the reader must
// either count values the range takes, as many as it says, or say why not,
// and say the same when the file comes in blocks of a few bytes. A column
// is also read apart, by a reader of its own here, as Python's csv module
// reads a table: every field whole, however long, whatever a message shows.
#include "datafile.h"
#include "histogram.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

// A table's records: fields separated by separator (0: none), a field that
// starts with a quote quoted ("" a quote), line ends "\n", "\r\n" and a
// lone "\r" outside quotes; an empty line is no record.
std::vector<std::vector<std::string>> recordsOf(const std::string &bytes, char separator)
{
    enum { recordStart, fieldStart, inField, inQuotes, quoteInQuotes } state = recordStart;
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    auto endRecord = [&] {
        record.push_back(field);
        records.push_back(record);
        record.clear();
        field.clear();
        state = recordStart;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool lineEnd = c == '\n' || c == '\r';
        if (lineEnd && c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' && state != inQuotes)
            ++i;
        switch (state) {
        case recordStart:
            if (lineEnd)
                break;
            state = fieldStart;
            [[fallthrough]];
        case fieldStart:
            if (c == '"') {
                state = inQuotes;
                break;
            }
            [[fallthrough]];
        case inField:
        case quoteInQuotes:
            if (state == quoteInQuotes && c == '"') {
                field += c;
                state = inQuotes;
            } else if (lineEnd) {
                endRecord();
            } else if (separator && c == separator) {
                record.push_back(field);
                field.clear();
                state = fieldStart;
            } else {
                field += c;
                state = inField;
            }
            break;
        case inQuotes:
            if (c == '"')
                state = quoteInQuotes;
            else
                field += c;
            break;
        }
    }
    if (state != recordStart)
        endRecord();
    return records;
}

std::string trimmedField(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool isWholeNumber(const std::string &text)
{
    const std::size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// Of the separators, how many a line holds outside quoted fields.
long long separatorsOutsideQuotes(const std::string &line, char separator)
{
    long long found = 0;
    for (const std::vector<std::string> &record : recordsOf(line, separator))
        found += (long long)record.size() - 1;
    return found;
}

// What reading one column of a table must give.
struct ColumnReading {
    bool refused = false;    // there is no such column
    bool notNumber = false;  // a row's field is neither empty nor a whole number
    long long numbers = 0;   // rows whose field is a whole number
};

ColumnReading readColumnApart(std::string bytes, const std::string &column)
{
    ColumnReading reading;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    // The first line that is not empty says how fields are separated.
    const std::size_t start = bytes.find_first_not_of("\r\n");
    const std::string firstLine =
        start == std::string::npos ? "" : bytes.substr(start, bytes.find_first_of("\r\n", start) - start);
    const long long commas = separatorsOutsideQuotes(firstLine, ','), semicolons = separatorsOutsideQuotes(firstLine, ';'),
                    tabs = separatorsOutsideQuotes(firstLine, '\t');
    const char separator = tabs > 0 && tabs >= commas && tabs >= semicolons ? '\t'
                           : semicolons > 0 && semicolons >= commas    ? ';'
                           : commas > 0                                ? ','
                                                                       : 0;
    const std::vector<std::vector<std::string>> records = recordsOf(bytes, separator);
    // No line names a column, and none has a field to count.
    if (records.empty()) {
        reading.refused = !isWholeNumber(column);
        return reading;
    }
    std::size_t wanted = 0;
    if (isWholeNumber(column)) {
        wanted = std::stoul(column) - 1;
        reading.refused = wanted >= records[0].size();
    } else {
        wanted = records[0].size();
        for (std::size_t i = records[0].size(); i-- > 0;)
            if (trimmedField(records[0][i]) == column)
                wanted = i;
        reading.refused = wanted == records[0].size();
    }
    if (reading.refused)
        return reading;
    const std::string head = trimmedField(records[0][wanted]);
    for (std::size_t row = !head.empty() && !isWholeNumber(head) ? 1 : 0; row < records.size(); ++row) {
        const std::string field = wanted < records[row].size() ? trimmedField(records[row][wanted]) : "";
        if (!field.empty() && !isWholeNumber(field)) {
            reading.notNumber = true;
            return reading;
        }
        reading.numbers += !field.empty();
    }
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::FILE *file = size ? fmemopen(const_cast<std::uint8_t *>(data), size, "r") : std::fopen("/dev/null", "r");
    if (!file)
        return 0;
    // Odd sizes are read as files without a count line; the size picks the range.
    ValueRange range;
    ReadRules rules;
    rules.countLine = size % 2 ? CountLine::none : CountLine::first;
    // Some sizes read a spreadsheet's column, by its number or by its name.
    if (size % 5 == 4)
        rules.column = size % 2 ? "2" : "Mark";
    // Some keep the values outside a range given apart.
    if (size % 7 == 3)
        range.outside = size % 2 ? Outside::drop : Outside::show;
    if (size % 3 == 1 && (parseRange("-7:30", range) != "" || fitBins(range, chartRoom) != ""))
        std::abort();
    if (size % 3 == 2 && parseRange("auto", range) != "")
        std::abort();
    if (size % 3 != 0)
        rules.mostValues = INT_MAX;
    Tally tally(range);
    DataRead read = readData(file, "File \"fuzz.txt\"", rules, tally);
    std::fclose(file);

    // Read again in blocks of a few bytes, so that every piece may fall
    // across a block's edge: the same answer and the same counts.
    std::FILE *again = size ? fmemopen(const_cast<std::uint8_t *>(data), size, "r") : std::fopen("/dev/null", "r");
    if (!again)
        return 0;
    Tally piecewise(range);
    ReadRules small = rules;
    small.blockBytes = 1 + size % 7;
    DataRead readPiecewise = readData(again, "File \"fuzz.txt\"", small, piecewise);
    std::fclose(again);
    if (readPiecewise.refusal != read.refusal || readPiecewise.count != read.count ||
        readPiecewise.leftover.kind != read.leftover.kind || readPiecewise.leftover.values != read.leftover.values ||
        piecewise.counts() != tally.counts() || piecewise.zeros() != tally.zeros())
        std::abort();

    if (read.refusal.empty()) {
        if (read.count > rules.mostValues || !tally.settle(chartRoom).empty())
            std::abort();
        const bool dropped = tally.range().outside == Outside::drop;
        long long counted = std::accumulate(tally.counts().begin(), tally.counts().end(), 0LL) + tally.zeros() +
                            (dropped ? tally.below() + tally.above() : 0);
        if (int(tally.counts().size()) != tally.range().bars() || counted != std::max(read.count, 0))
            std::abort();
        if (read.leftover.kind == Leftover::moreValues && read.leftover.values <= 0)
            std::abort();
    } else if (read.refusal.compare(0, 15, "File \"fuzz.txt\"") != 0) {
        std::abort();
    }

    // A column read apart: the same rows, the same numbers, the same faults.
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    if (rules.column && bytes.compare(0, 2, "\xFF\xFE") != 0 && bytes.compare(0, 2, "\xFE\xFF") != 0) {
        const ColumnReading apart = readColumnApart(bytes, rules.column);
        // The refusals' own words, not those of a field they quote.
        const std::string &refusal = read.refusal;
        auto startsWith = [&refusal](const std::string &start) { return refusal.compare(0, start.size(), start) == 0; };
        const std::string ending = "is not a whole number!";
        const bool notNumber = refusal.size() > ending.size() &&
                               refusal.compare(refusal.size() - ending.size(), ending.size(), ending) == 0;
        const bool noColumn = startsWith("File \"fuzz.txt\": line ") || startsWith("File \"fuzz.txt\": its first line");
        if (apart.refused != noColumn || (notNumber && !apart.notNumber) || (apart.notNumber && read.refusal.empty()))
            std::abort();
        if (read.refusal.empty() && read.count != apart.numbers)
            std::abort();
    }
    return 0;
}
