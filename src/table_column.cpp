// One column of a spreadsheet's table: its records, quoted as spreadsheets
// quote them, its separator and header, and each row's field as a value.
#include "data_reader.h"

#include "notice.h"

#include <cctype>
#include <string>
#include <vector>

namespace dataReading {

namespace {

// A field read as a number a byte at a time, with blanks around it: the
// whole field, however long; its decimal mark is mark.
class FieldNumber {
public:
    explicit FieldNumber(char mark) : value(mark) {}

    void add(int byte)
    {
        const bool blank = byte == ' ' || byte == '\t' || byte == '\r';
        if (blank) {
            state = state == leading ? leading : state == inNumber || state == trailing ? trailing : other;
        } else if (state == leading || state == inNumber) {
            value.add(byte);
            state = inNumber;
        } else {
            state = other;
        }
    }

    // Nothing but blanks.
    bool empty() const { return state == leading; }

    // The number the field holds, or null.
    const DecimalNumber *number() const
    {
        return (state == inNumber || state == trailing) && value.complete() ? &value : nullptr;
    }

private:
    enum State { leading, inNumber, trailing, other } state = leading;
    DecimalNumber value;
};

// A text as a number, blanks around it allowed; null when it is none.
bool isNumber(const std::string &text, char mark)
{
    FieldNumber number(mark);
    for (char c : text)
        number.add(static_cast<unsigned char>(c));
    return number.number() != nullptr;
}

// A text as a whole number as "%d" writes it, blanks around it allowed, its
// magnitude kept no further than limit + 1; false when it is none.
bool numberOf(const std::string &text, long long limit, long long &value)
{
    FieldNumber number('.');
    for (char c : text)
        number.add(static_cast<unsigned char>(c));
    bool beyond = false;
    if (!number.number() || !number.number()->plainWhole())
        return false;
    value = number.number()->scaled(0, limit, beyond);
    return true;
}

// The bytes of a spreadsheet's table, with its lines counted: "\n", "\r\n"
// and a lone "\r" (as old Macintosh exports end lines) each end one.
struct TableBytes {
    static const int none = EOF - 1;
    DataFile &data;
    long long line;          // the line being read
    std::string ahead = "";  // bytes given back, read again first
    std::size_t aheadAt = 0;
    int peeked = none;       // the file's next byte, read ahead

    int raw()
    {
        if (aheadAt < ahead.size())
            return static_cast<unsigned char>(ahead[aheadAt++]);
        const int c = peeked != none ? peeked : data.next();
        peeked = none;
        return c;
    }

    int peek()
    {
        if (aheadAt < ahead.size())
            return static_cast<unsigned char>(ahead[aheadAt]);
        if (peeked == none)
            peeked = data.next();
        return peeked;
    }

    int next()
    {
        const int c = raw();
        line += c == '\n' || (c == '\r' && peek() != '\n');
        return c;
    }

    // Whether c, just read, ends a line; a "\r\n" is taken whole.
    bool lineEnd(int c)
    {
        if (c == '\r' && peek() == '\n')
            next();
        return c == '\n' || c == '\r';
    }

    // Gives back the bytes of the lines read since line began, to be read again.
    void readAgain(const std::string &bytes, long long from)
    {
        ahead = bytes;
        aheadAt = 0;
        line = from;
    }
};

// One field of a spreadsheet's line: its number, and its start as far as
// a message quotes it.
struct Field {
    std::string text;        // its bytes from its first that is no blank, quotes taken off, up to a bound
    FieldNumber number;
    bool blankLine = false;  // the line holds nothing at all: no row
    bool cut = false;        // text is only the field's start
    bool tooLong = false;    // a line kept whole is longer than a table's line

    explicit Field(char mark) : number(mark) {}

    void add(int byte);
};

// Bytes of a field kept at the most: enough to show it.
const std::size_t fieldBytes = Piece::shownBytes;

// The longest line of a spreadsheet's table that is kept whole: its header.
const std::size_t longestFirstLine = 1 << 20;

// Bytes of a group's name kept at the most.
const std::size_t groupBytes = 256;

void Field::add(int byte)
{
    number.add(byte);
    if (number.empty())
        return;
    if (text.size() < fieldBytes)
        text += char(byte);
    else
        cut = true;
}

// Reads one line of a spreadsheet's table: fields separated by separator
// (0: none, the line is one field); a field that starts with a quote is
// quoted ("...", "" for a quote) and may hold separators and line ends; a
// quote elsewhere is a byte like any other. Reads field wanted (from 0)
// into field, or, with all, keeps every field whole; and field grouped
// into group, its start up to a bound, when that is given. False at the end
// of the file, with nothing read.
bool readRecord(TableBytes &bytesIn, char separator, int wanted, Field &field, std::vector<std::string> *all = nullptr,
                int grouped = -1, std::string *group = nullptr)
{
    int c = bytesIn.next();
    if (c == EOF)
        return false;
    int index = 0;
    std::size_t bytes = 0;  // of the line, but for its end
    std::string current;
    bool inQuotes = false, fieldStart = true;
    auto keep = [&](int byte) {
        if (index == wanted)
            field.add(byte);
        else if (all)
            current += char(byte);
        if (index == grouped && group && group->size() < groupBytes)
            *group += char(byte);
    };
    auto endField = [&] {
        if (all)
            all->push_back(current);
        current.clear();
        ++index;
        fieldStart = true;
    };
    for (; c != EOF; c = bytesIn.next()) {
        if (!inQuotes && bytesIn.lineEnd(c))
            break;
        if (++bytes > longestFirstLine && all) {
            field.tooLong = true;
            return true;
        }
        if (inQuotes && c == '"') {
            c = bytesIn.next();
            if (c != '"') {
                inQuotes = false;
                if (c == EOF || bytesIn.lineEnd(c))
                    break;
            }
        }
        if (inQuotes) {
            keep(c);
        } else if (separator == blanksSeparate && (c == ' ' || c == '\t')) {
            // Fields apart by blanks: a run of them is one separator, and
            // those that start or end the line separate nothing.
            if (!fieldStart)
                endField();
        } else if (separator && c == separator) {
            endField();
        } else if (c == '"' && fieldStart) {
            inQuotes = true;
            fieldStart = false;
        } else {
            fieldStart = false;
            keep(c);
        }
    }
    if (!(separator == blanksSeparate && fieldStart && index > 0))
        endField();
    field.blankLine = bytes == 0;
    return true;
}

// A field's text without the blanks around it.
std::string trimmed(const std::string &text)
{
    const char *blanks = " \t\r";
    std::size_t first = text.find_first_not_of(blanks);
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// How many separators a line holds outside quoted fields, read as a record
// with that separator is read.
long long separatorsIn(const std::string &line, char separator)
{
    long long found = 0;
    bool inQuotes = false, fieldStart = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                ++i;
            else if (c == '"')
                inQuotes = false;
        } else if (c == separator) {
            ++found;
            fieldStart = true;
        } else {
            inQuotes = c == '"' && fieldStart;
            fieldStart = false;
        }
    }
    return found;
}

// The separator of a spreadsheet's line: of commas, semicolons and tabs
// outside quoted fields, the one it holds most of; runs of blanks when it
// holds none, as a log or a column of figures is written.
char separatorOf(const std::string &line)
{
    const long long commas = separatorsIn(line, ','), semicolons = separatorsIn(line, ';'),
                    tabs = separatorsIn(line, '\t');
    if (tabs > 0 && tabs >= commas && tabs >= semicolons)
        return '\t';
    if (semicolons > 0 && semicolons >= commas)
        return ';';
    return commas > 0 ? ',' : blanksSeparate;
}

// A field that says its value is missing, as spreadsheets, R and other
// programs write it.
bool marksMissing(const std::string &text)
{
    for (const char *marker : {"NA", "N/A", "#N/A", "NaN", "nan", "null", "NULL"})
        if (text == marker)
            return true;
    return false;
}

}  // namespace

DataRead readColumn(DataFile &data, const char *subject, const ReadRules &rules)
{
    TableBytes table{data, data.line};
    // The first line that is not blank says how fields are separated, and
    // whether it is a header; it is then read again as every line is.
    std::string first, lineEnding;  // the first line, and the bytes that end it
    long long firstLine = table.line;
    for (int c = table.next(); c != EOF; c = table.next()) {
        const std::string ending = c == '\r' && table.peek() == '\n' ? "\r\n" : std::string(1, char(c));
        const bool ended = table.lineEnd(c);
        if (first.empty() && ended) {
            firstLine = table.line;
            continue;
        }
        if (ended) {
            lineEnding = ending;
            break;
        }
        if (first.size() == longestFirstLine)
            return refused(formatted("%s: line %lld is longer than %zu bytes, more than a table's line!", subject,
                                     firstLine, longestFirstLine));
        first += char(c);
    }
    if (data.failed())
        return refused(formatted("%s cannot be read!", subject));
    const char separator = rules.separator != guessSeparator ? rules.separator : separatorOf(first);
    // Read again byte for byte: a quoted field may go on past the line's end.
    table.readAgain(first + lineEnding, firstLine);
    // In a table separated by semicolons, as spreadsheets write it where a
    // comma is the decimal mark, a number's comma is its decimal mark.
    const char mark = separator == ';' ? ',' : rules.decimalMark;
    std::vector<std::string> names;
    Field field(mark);
    readRecord(table, separator, -1, field, &names);
    if (field.tooLong)
        return refused(formatted("%s: line %lld is longer than %zu bytes, more than a table's line!", subject,
                                 firstLine, longestFirstLine));

    // A column by its number, or by its name in the header; -1, with why
    // in refusal, when there is none.
    DataRead read;
    std::string refusal;
    auto columnOf = [&](const std::string &asked) {
        long long number = 0;
        if (!asked.empty() && std::isdigit(static_cast<unsigned char>(asked[0])) &&
            numberOf(asked, 1 << 20, number) && trimmed(asked) == asked) {
            if (number < 1)
                refusal = formatted("%s: there is no column 0; columns are counted from 1", subject);
            else if (!first.empty() && std::size_t(number) > names.size())
                refusal = formatted("%s: line %lld has %zu field%s; there is no column %lld!", subject, firstLine,
                                    names.size(), names.size() == 1 ? "" : "s", number);
            return refusal.empty() ? int(number - 1) : -1;
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            if (trimmed(names[i]) == asked)
                return int(i);
        refusal = formatted("%s: its first line (line %lld) names no column \"%s\"!", subject, firstLine,
                            escaped(asked.c_str()).c_str());
        return -1;
    };
    const int wanted = columnOf(rules.column);
    const int grouped = wanted >= 0 && rules.groups ? columnOf(rules.groupColumn) : -1;
    if (!refusal.empty())
        return refused(refusal);
    const std::string head = std::size_t(wanted) < names.size() ? trimmed(names[std::size_t(wanted)]) : "";
    const bool header = !head.empty() && !isNumber(head, mark);
    if (header)
        read.columnName = head;

    // A row's field: skipped when empty, else a value to count, in the
    // tally of its group when the rows are grouped.
    long long counted = 0;
    auto take = [&](const Field &row, const std::string &groupName, long long line) -> std::string {
        if (row.number.empty()) {
            ++read.emptyFields;
            return "";
        }
        const int group = rules.groups ? rules.groups->groupNamed(trimmed(groupName)) : -1;
        if (rules.groups && group < 0)
            return formatted("%s: line %lld starts a group more than the %zu that are compared at the most, "
                             "\"%s\"!",
                             subject, line, rules.groups->mostGroups(), escaped(trimmed(groupName).c_str()).c_str());
        Tally &tally = rules.groups ? rules.groups->tallyOf(group) : data.tally;
        // The field as a message quotes it: blanks that a cut leaves at the
        // end stand for more of it.
        const std::string text = row.cut ? row.text : trimmed(row.text);
        auto shown = [&text] { return escaped(text.c_str(), text.size(), pieceCharacters); };
        const DecimalNumber *number = row.number.number();
        if (!number && !row.cut && marksMissing(text)) {
            ++read.missingFields;
            return "";
        }
        const bool decimal = number && !number->plainWhole();
        if (!number || (decimal && !tally.range().readsDecimals()))
            return formatted("%s: value %lld on line %lld, \"%s\", is not a %snumber!%s", subject, counted + 1,
                             line, shown().c_str(), tally.range().readsDecimals() ? "" : "whole ",
                             decimal ? decimalHint() : "");
        const long long value = tally.valueOf(*number);
        if (!tally.reads(value))
            return formatted("%s: value %lld on line %lld, \"%s\", %s", subject, counted + 1, line, shown().c_str(),
                             outsideRange(tally, true).c_str());
        if (counted == rules.mostValues)
            return formatted("%s holds more than %d values: value %lld is on line %lld!", subject, rules.mostValues,
                             counted + 1, line);
        if (!tally.add(value))
            return formatted("%s: value %lld on line %lld, \"%s\", %s", subject, counted + 1, line, shown().c_str(),
                             tooManyDifferent().c_str());
        if (rules.groups)
            rules.groups->countedIn(group);
        ++counted;
        return "";
    };
    if (!first.empty() && !header) {
        Field row(mark);
        for (char byte : names[std::size_t(wanted)])
            row.add(static_cast<unsigned char>(byte));
        const std::string rowRefusal = take(row, grouped >= 0 ? names[std::size_t(grouped)] : "", firstLine);
        if (!rowRefusal.empty())
            return refused(rowRefusal);
    }
    for (;;) {
        const long long line = table.line;
        Field row(mark);
        std::string group;
        if (!readRecord(table, separator, wanted, row, nullptr, grouped, &group))
            break;
        if (row.blankLine)
            continue;
        const std::string rowRefusal = take(row, group, line);
        if (!rowRefusal.empty())
            return refused(rowRefusal);
    }
    if (data.failed())
        return refused(formatted("%s cannot be read!", subject));
    read.count = int(counted);
    return read;
}

}  // namespace dataReading
