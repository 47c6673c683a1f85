// Arbitrary bytes as a data file, read in the usual values, in a range of
// its own with decimals (its values outside refused, dropped or shown) and
// in the data's own range, as values or as a table's column: the reader
// must either count values the range takes, as many as it says, or say why
// not, and say the same when the file comes in blocks of a few bytes. A
// column is also read apart, by a reader of its own here, as Python's csv
// module reads a table (or awk, when fields are apart by blanks): every
// field whole, however long, whatever a message shows. Values alone over
// the decimal range are also read apart, each piece's digits shifted as a
// string, and must fall in the same bins. Every value read is kept for its
// figures too, the same however the file comes, one for each value counted.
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
    // Runs of blanks and tabs between fields, and none at a line's ends.
    const bool blanks = separator == ' ';
    enum { recordStart, fieldStart, inField, inQuotes, quoteInQuotes } state = recordStart;
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    auto endRecord = [&] {
        if (!(blanks && state == fieldStart && !record.empty()))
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
            } else if (blanks && (c == ' ' || c == '\t')) {
                if (state != fieldStart) {
                    record.push_back(field);
                    field.clear();
                }
                state = fieldStart;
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

// A number as a regular expression has it: [+-]?(D+(M D*)?|M D+)([eE][+-]?D+)?,
// D a digit and M the decimal mark.
bool isDecimalNumber(const std::string &text, char mark)
{
    std::size_t at = 0;
    auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at - from;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == mark) {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (digits() == 0)
            return false;
    }
    return at == text.size();
}

bool marksMissing(const std::string &text)
{
    for (const char *marker : {"NA", "N/A", "#N/A", "NaN", "nan", "null", "NULL"})
        if (text == marker)
            return true;
    return false;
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

// decimals: whether a field with a fractional part is a value to count.
ColumnReading readColumnApart(std::string bytes, const std::string &column, bool decimals)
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
                                                                       : ' ';
    const char mark = separator == ';' ? ',' : '.';
    auto isNumber = [mark](const std::string &text) { return isDecimalNumber(text, mark); };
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
    for (std::size_t row = !head.empty() && !isNumber(head) ? 1 : 0; row < records.size(); ++row) {
        const std::string field = wanted < records[row].size() ? trimmedField(records[row][wanted]) : "";
        if (field.empty() || marksMissing(field))
            continue;
        if (!(decimals ? isNumber(field) : isWholeNumber(field))) {
            reading.notNumber = true;
            return reading;
        }
        ++reading.numbers;
    }
    return reading;
}

// A piece's value at places decimal places, rounded down, and whether
// digits below that place were not all 0: the piece's digits as one string
// with the exponent moved into where its point stands. False when the
// piece is no number, or one far past any range.
bool valueAt(const std::string &piece, int places, long long &value, bool &beyond)
{
    if (!isDecimalNumber(piece, '.'))
        return false;
    std::size_t at = 0;
    const bool negative = piece[0] == '-';
    if (piece[0] == '+' || piece[0] == '-')
        ++at;
    std::string digits;
    long long point = 0;  // digits before the point
    bool afterMark = false;
    for (; at < piece.size() && piece[at] != 'e' && piece[at] != 'E'; ++at) {
        if (piece[at] == '.') {
            afterMark = true;
            continue;
        }
        digits += piece[at];
        point += !afterMark;
    }
    if (at < piece.size())
        point += std::clamp(std::strtoll(piece.c_str() + at + 1, nullptr, 10), -100000LL, 100000LL);
    point += places;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        value = 0;
        beyond = false;
        return true;
    }
    // Zeros on either side, so that the point falls among the digits.
    if (point < 0) {
        digits.insert(0, std::size_t(-point), '0');
        point = 0;
    }
    if (point > (long long)digits.size())
        digits.append(std::size_t(point - (long long)digits.size()), '0');
    const std::string whole = digits.substr(0, std::size_t(point)), rest = digits.substr(std::size_t(point));
    const std::size_t significant = whole.find_first_not_of('0');
    if (significant != std::string::npos && whole.size() - significant > 18)
        return false;
    const long long magnitude = significant == std::string::npos ? 0 : std::stoll(whole.substr(significant));
    beyond = rest.find_first_not_of('0') != std::string::npos;
    value = negative ? -magnitude - (beyond ? 1 : 0) : magnitude;
    return true;
}

// Whether every piece of a file of values alone falls where the tally
// counted it: in its bin, or below or above the range.
bool binsOfPieces(const std::string &bytes, const ValueRange &range, const Tally &tally)
{
    std::vector<int> counts(std::size_t(range.bins()), 0);
    int below = 0, above = 0;
    std::size_t at = 0;
    for (;;) {
        at = bytes.find_first_not_of(" \t\n\v\f\r", at);
        if (at == std::string::npos)
            break;
        const std::size_t end = std::min(bytes.find_first_of(" \t\n\v\f\r", at), bytes.size());
        std::string piece = bytes.substr(at, end - at);
        at = end;
        if (piece.compare(0, 3, "\xEF\xBB\xBF") == 0)
            piece.erase(0, 3);
        long long value = 0;
        bool beyond = false;
        if (!valueAt(piece, range.decimals, value, beyond))
            return true;  // past any range: the reader's refusal or bars are not checked here
        if (value < range.lowest)
            ++below;
        else if (value > range.highest || (value == range.highest && beyond))
            ++above;
        else
            ++counts[std::size_t(range.binOf(value))];
    }
    return counts == tally.counts() && below == tally.below() && above == tally.above();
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
    if (size % 3 == 1 && (parseRange("-7.5:30.25", range) != "" || fitBins(range, chartRoom) != ""))
        std::abort();
    if (size % 3 == 2 && parseRange("auto", range) != "")
        std::abort();
    if (size % 3 != 0)
        rules.mostValues = INT_MAX;
    Tally tally(range);
    Summary summary;
    tally.summariseInto(&summary);
    DataRead read = readData(file, "File \"fuzz.txt\"", rules, tally);
    std::fclose(file);

    // Read again in blocks of a few bytes, so that every piece may fall
    // across a block's edge: the same answer and the same counts.
    std::FILE *again = size ? fmemopen(const_cast<std::uint8_t *>(data), size, "r") : std::fopen("/dev/null", "r");
    if (!again)
        return 0;
    Tally piecewise(range);
    Summary piecewiseSummary;
    piecewise.summariseInto(&piecewiseSummary);
    ReadRules small = rules;
    small.blockBytes = 1 + size % 7;
    DataRead readPiecewise = readData(again, "File \"fuzz.txt\"", small, piecewise);
    std::fclose(again);
    if (readPiecewise.refusal != read.refusal || readPiecewise.count != read.count ||
        readPiecewise.leftover.kind != read.leftover.kind || readPiecewise.leftover.values != read.leftover.values ||
        piecewise.counts() != tally.counts() || piecewise.zeros() != tally.zeros())
        std::abort();
    if (read.refusal.empty()) {
        const Summary::Figures figures = summary.figures(), piecewiseFigures = piecewiseSummary.figures();
        auto all = [](const Summary::Figures &f) {
            return std::vector<std::string>{f.min, f.p25, f.median, f.p75, f.p90, f.p99, f.max, f.mean, f.sd, f.cellWidth};
        };
        if (figures.values != std::max(read.count, 0) || piecewiseFigures.values != figures.values ||
            piecewiseFigures.cells != figures.cells || all(piecewiseFigures) != all(figures))
            std::abort();
    }

    // Values alone over the decimal range, read apart: each piece in the bin
    // its digits say.
    if (size % 3 == 1 && !rules.column && rules.countLine == CountLine::none && read.refusal.empty()) {
        const std::string bytes(reinterpret_cast<const char *>(data), size);
        if (!binsOfPieces(bytes, range, tally))
            std::abort();
    }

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
        const ColumnReading apart = readColumnApart(bytes, rules.column, size % 3 != 0);
        // The refusals' own words, not those of a field they quote.
        const std::string &refusal = read.refusal;
        auto startsWith = [&refusal](const std::string &start) { return refusal.compare(0, start.size(), start) == 0; };
        auto endsWith = [&refusal](const std::string &end) {
            return refusal.size() >= end.size() && refusal.compare(refusal.size() - end.size(), end.size(), end) == 0;
        };
        const std::string hint = " Values with a fractional part are read over a range given: -r LO:HI or --range auto.";
        const bool notNumber = endsWith("is not a whole number!") || endsWith("is not a number!") ||
                               endsWith("is not a whole number!" + hint);
        const bool noColumn = startsWith("File \"fuzz.txt\": line ") || startsWith("File \"fuzz.txt\": its first line");
        if (apart.refused != noColumn || (notNumber && !apart.notNumber) || (apart.notNumber && read.refusal.empty()))
            std::abort();
        if (read.refusal.empty() && read.count != apart.numbers)
            std::abort();
    }
    return 0;
}
